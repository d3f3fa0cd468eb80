#pragma once
// kit::LiveLink: live links, through which one application embeds another
// application's content and later hands it back to that application for
// editing.
//
// Two ends make a link. The client holds the embedded content and its link
// data (a dictionary whose "bundleId" names the application that made it);
// it asks the service to edit that data (editRequest). The service finds the
// application registered for the "bundleId" (the server) and gives it the
// server end of a new link (liveLinkClientDidRequestEdit). The server edits,
// writes the result onto the link's pasteboard and sends it (sendEdit): the
// client end's delegate then hears liveLinkDidReceiveEdit and reads the same
// pasteboard. Either end may close the link; the other end's delegate hears
// liveLinkDidClose (the end that closes hears nothing).
//
// The service in use is the in-process one unless another was set: it serves
// the applications registered in this process (registerServer) and answers
// no link for any other. Tests set a service of their own.
//
// Delegates are held weakly: a delegate that has gone is not called. Links
// are held by whoever uses them (the client by its document, the server by
// the document it edits); the service keeps only weak references. Main
// thread only; every callback runs on the main thread.

#include <map>
#include <memory>
#include <string>

#include "foundation/Result.h"
#include "foundation/Value.h"

namespace kit {

class Pasteboard;

// The pasteboard type of the link data that goes with an edit sent back.
inline constexpr const char* LiveLinkPasteboardType = "com.zorvworks.livelink.data";
// Keys of the link data.
inline constexpr const char* LiveLinkBundleIdentifierKey = "bundleId";
inline constexpr const char* LiveLinkApplicationNameKey = "appName";
inline constexpr const char* LiveLinkServerDataKey = "data";

class LiveLink;

class LiveLinkDelegate {
public:
    virtual ~LiveLinkDelegate();
    // Client end: the server sent its edit; the link's pasteboard holds it.
    virtual void liveLinkDidReceiveEdit(LiveLink& link);
    // Server end: a client asks to edit link.applicationData(). Answer false
    // to refuse (the client then gets no link).
    virtual bool liveLinkClientDidRequestEdit(LiveLink& link);
    // Either end: the other end closed the link.
    virtual void liveLinkDidClose(LiveLink& link);
};

class LiveLink : public std::enable_shared_from_this<LiveLink> {
public:
    // pasteboard: the one the content travels through (both ends of a link
    // share it); null makes a new one with a unique name.
    LiveLink(std::string itemKey, std::string sourceName, std::string sourceApplicationName,
             fnd::Value applicationData, std::weak_ptr<LiveLinkDelegate> delegate, Pasteboard* pasteboard = nullptr);
    virtual ~LiveLink();
    LiveLink(const LiveLink&) = delete;
    LiveLink& operator=(const LiveLink&) = delete;

    // What the link stands for at this end (the client's embedded item, the
    // server's document); held strongly until cleared.
    const std::shared_ptr<void>& representedObject() const { return represented_; }
    void setRepresentedObject(std::shared_ptr<void> object) { represented_ = std::move(object); }

    // The key the client chose for the item (unique among its links).
    const std::string& itemKey() const { return itemKey_; }
    // The client's name for the item (its document) and the client application's name.
    const std::string& sourceName() const { return sourceName_; }
    const std::string& sourceApplicationName() const { return sourceApplicationName_; }
    // The link data the client asked to edit.
    const fnd::Value& applicationData() const { return applicationData_; }
    Pasteboard& pasteboard() const { return *pasteboard_; }
    std::shared_ptr<LiveLinkDelegate> delegate() const { return delegate_.lock(); }

    bool isOpen() const { return open_; }
    // The other end, while both are open and connected.
    std::shared_ptr<LiveLink> peer() const { return peer_.lock(); }
    static void connect(const std::shared_ptr<LiveLink>& client, const std::shared_ptr<LiveLink>& server);

    // Hands what is on the pasteboard to the other end; an error when the
    // link is closed or the other end has gone.
    virtual fnd::Status sendEdit();
    // Ends the link at both ends (the other end's delegate hears
    // liveLinkDidClose). Closing a closed link does nothing.
    virtual void close();

    // For services (and their stand-ins in tests): deliver to this end.
    // An edit reaches an open link only; a remote close closes this end and
    // tells its delegate once.
    void deliverEdit();
    void remoteClose();

private:
    friend class InProcessLiveLinkService;
    std::string itemKey_;
    std::string sourceName_;
    std::string sourceApplicationName_;
    fnd::Value applicationData_;
    std::weak_ptr<LiveLinkDelegate> delegate_;
    Pasteboard* pasteboard_;
    std::shared_ptr<void> represented_;
    std::weak_ptr<LiveLink> peer_;
    bool open_ = true;
};

class LiveLinkService {
public:
    virtual ~LiveLinkService();

    // The service in use (the in-process one unless another was set).
    static LiveLinkService& shared();
    // Replaces the service; null puts the in-process one back.
    static void setShared(std::shared_ptr<LiveLinkService> service);

    // Asks the application named by data's "bundleId" to edit data for
    // delegate. sourceName names the item for the server (shown in its
    // window); itemKey identifies it among the delegate's links. Null when no
    // application takes the request.
    virtual std::shared_ptr<LiveLink> editRequest(const fnd::Value& data, const std::string& sourceName,
                                                  std::weak_ptr<LiveLinkDelegate> delegate,
                                                  const std::string& itemKey) = 0;
    // A key no other link of this process has.
    virtual std::string uniqueItemKey();

    // Titles of the command that sends linked items back for editing: for
    // the item with this link data ("Edit in <application>"), for several
    // items at once, and for no item.
    static std::string editMenuTitle(const fnd::Value& data);
    static std::string editMultipleMenuTitle();
    static std::string editNoneMenuTitle();

    // Serving: requests whose "bundleId" is bundleIdentifier go to server.
    virtual void registerServer(const std::string& bundleIdentifier, const std::string& applicationName,
                                std::weak_ptr<LiveLinkDelegate> server);
    virtual void unregisterServer(const std::string& bundleIdentifier);
};

// The service between the applications of this process: a request for a
// registered application makes a pair of connected links sharing one
// pasteboard and gives the server end to the server; asking again with the
// item key of an open link gives the same server end to the server again and
// answers the same client end.
class InProcessLiveLinkService : public LiveLinkService {
public:
    InProcessLiveLinkService();
    ~InProcessLiveLinkService() override;

    std::shared_ptr<LiveLink> editRequest(const fnd::Value& data, const std::string& sourceName,
                                          std::weak_ptr<LiveLinkDelegate> delegate,
                                          const std::string& itemKey) override;
    void registerServer(const std::string& bundleIdentifier, const std::string& applicationName,
                        std::weak_ptr<LiveLinkDelegate> server) override;
    void unregisterServer(const std::string& bundleIdentifier) override;

private:
    struct Server {
        std::string applicationName;
        std::weak_ptr<LiveLinkDelegate> delegate;
    };
    struct Pair {
        std::weak_ptr<LiveLink> client;
        std::weak_ptr<LiveLink> server;
    };
    std::map<std::string, Server> servers_;
    // By item key.
    std::map<std::string, Pair> links_;
    // The name of this process's application (the client of its own requests).
    std::string applicationName_;
};

}  // namespace kit
