#pragma once
// LinkBackHelper: this application's side of live links as a server. When
// another application asks to edit a drawing it embedded, the helper opens
// an untitled drawing holding the link's drawing (not listed by the document
// controller: it belongs to the link), shows it and brings the application to
// the front. When the client closes such a link, the document hears of it.
//
// The documents it makes answer LiveLinkServerDocument. They are not listed
// by the document controller, so the quit review does not see them: when the
// application terminates, the helper sends the changes of every one still
// linked, so nothing edited for another application is lost.

#include <memory>
#include <string>
#include <vector>

#include "foundation/Error.h"
#include "foundation/Value.h"
#include "kit/LiveLink.h"

class ZDModel;
namespace kit {
class Document;
}

// What a document that edits a drawing for a live link offers the helper.
class LiveLinkServerDocument {
public:
    virtual ~LiveLinkServerDocument();
    // The link for which the document edits another application's drawing.
    virtual const std::shared_ptr<kit::LiveLink>& linkBack() const = 0;
    virtual void setLinkBack(std::shared_ptr<kit::LiveLink> link) = 0;
    // The client application closed the link.
    virtual void remoteConnectionDidClose(kit::LiveLink& link) = 0;
    // Problems met while loading, shown once the window is up.
    virtual void possiblyCreateLoadWarning(const std::vector<fnd::Error>& warnings) = 0;
    // Sends the drawing back to the client.
    virtual void sendLinkEdit() = 0;
};

class LinkBackHelper : public kit::LiveLinkDelegate {
public:
    // The type of the documents made for links.
    static constexpr const char* LinkedDocumentType = "com.zorvworks.zorvdravel.dravel";

    static const std::shared_ptr<LinkBackHelper>& sharedHelper();
    // The identifiers the server is published under: this application's own
    // (PasteboardHelper's identity) first, then those of other distributions
    // and earlier versions, so that drawings they embedded are edited here.
    static std::vector<std::string> bundleIdentifiers();
    // Publishes the shared helper with the live-link service under every
    // identifier (at launch), and retracts them (at quit, after the changes
    // of linked documents were sent).
    static void registerServer();
    static void controllerStartRunning();
    static void controllerWillEnd();

    // Loads a link's drawing (a graphics property list) into the first
    // canvas of an untitled document: the list's layers replace the
    // canvas's, its scale and colour are taken, the graphics go onto their
    // layers (the first without a layer list), and the canvas becomes at
    // least a page large with the drawing centred on it. Nothing can be
    // undone afterwards. Problems met are answered (one line each).
    static std::vector<std::string> loadLinkBackData(const fnd::Value& data, ZDModel& canvas);

    bool liveLinkClientDidRequestEdit(kit::LiveLink& link) override;
    void liveLinkDidClose(kit::LiveLink& link) override;

    // Sends the changes of each linked document it made that has some.
    void sendPendingEdits();

private:
    std::vector<std::weak_ptr<kit::Document>> documents_;
};
