/*
 * Connects a client and a server within one process through pairs of LiveLink objects that share a
 * pasteboard. The in-process service finds the registered server by bundle identifier, makes both
 * ends, and offers the server its end before the client gets the other. From then on sendEdit and
 * close on one end call the other end's delegate directly. The ends, their delegates and the
 * service's table refer to each other weakly, so whoever uses an end must hold it.
 */
#include "kit/LiveLink.h"

#include <unistd.h>

#include "foundation/Error.h"
#include "foundation/Log.h"
#include "kit/Pasteboard.h"

namespace kit {

// ---- delegate -------------------------------------------------------------------------------

LiveLinkDelegate::~LiveLinkDelegate() = default;
void LiveLinkDelegate::liveLinkDidReceiveEdit(LiveLink&) {}
// Declining by default makes editRequest return null for a server that doesn't override this.
bool LiveLinkDelegate::liveLinkClientDidRequestEdit(LiveLink&) { return false; }
void LiveLinkDelegate::liveLinkDidClose(LiveLink&) {}

// ---- link -----------------------------------------------------------------------------------

LiveLink::LiveLink(std::string itemKey, std::string sourceName, std::string sourceApplicationName,
                   fnd::Value applicationData, std::weak_ptr<LiveLinkDelegate> delegate, Pasteboard* pasteboard)
    : itemKey_(std::move(itemKey)),
      sourceName_(std::move(sourceName)),
      sourceApplicationName_(std::move(sourceApplicationName)),
      applicationData_(std::move(applicationData)),
      delegate_(std::move(delegate)),
      pasteboard_(pasteboard ? pasteboard : &Pasteboard::withUniqueName()) {}

LiveLink::~LiveLink() = default;

void LiveLink::connect(const std::shared_ptr<LiveLink>& client, const std::shared_ptr<LiveLink>& server) {
    if (!client || !server) return;
    client->peer_ = server;
    server->peer_ = client;
}

// Success means the other end was open; an end whose delegate is gone still accepts the edit
// silently.
fnd::Status LiveLink::sendEdit() {
    auto other = peer_.lock();
    if (!open_ || !other || !other->isOpen())
        return fnd::Error(fnd::PlatformErrorDomain, fnd::FileWriteUnknownError,
                          "The edit could not be sent because the live link is closed.",
                          "The other application has closed the connection.");
    other->deliverEdit();
    return {};
}

void LiveLink::close() {
    if (!open_) return;
    // The other side's callback may drop the last reference to this link, and pasteboard_ is still
    // needed afterwards. On a link not owned by a shared_ptr, lock gives null instead of throwing.
    std::shared_ptr<LiveLink> keep = weak_from_this().lock();
    // Cleared before anyone is told, so a close called from the callback returns at once.
    open_ = false;
    auto other = peer_.lock();
    peer_.reset();
    if (other) {
        // Both ends are unlinked before the notification, so the callback can't reach back through
        // the peer.
        other->peer_.reset();
        other->remoteClose();
    }
    // Nothing travels through a closed link any more.
    pasteboard_->releaseGlobally();
}

void LiveLink::deliverEdit() {
    if (!open_) return;
    std::shared_ptr<LiveLink> keep = weak_from_this().lock();
    if (auto d = delegate_.lock()) d->liveLinkDidReceiveEdit(*this);
}

// Only the end that did not call close tells its delegate. The shared pasteboard is left to the
// closing end, which releases it after this returns.
void LiveLink::remoteClose() {
    if (!open_) return;
    std::shared_ptr<LiveLink> keep = weak_from_this().lock();
    open_ = false;
    peer_.reset();
    if (auto d = delegate_.lock()) d->liveLinkDidClose(*this);
}

// ---- service --------------------------------------------------------------------------------

namespace {

std::shared_ptr<LiveLinkService>& sharedSlot() {
    static std::shared_ptr<LiveLinkService> s;
    return s;
}

}  // namespace

LiveLinkService::~LiveLinkService() = default;

LiveLinkService& LiveLinkService::shared() {
    auto& s = sharedSlot();
    // The default service is made on first use, and again after setShared was given null. The
    // returned reference is valid only while that service stays installed or is owned elsewhere.
    if (!s) s = std::make_shared<InProcessLiveLinkService>();
    return *s;
}

void LiveLinkService::setShared(std::shared_ptr<LiveLinkService> service) { sharedSlot() = std::move(service); }

std::string LiveLinkService::uniqueItemKey() {
    static long counter = 0;
    // The process id separates processes and the counter separates calls: the first key in process
    // 1234 is "LiveLink-1234-1".
    return "LiveLink-" + std::to_string(static_cast<long>(::getpid())) + "-" + std::to_string(++counter);
}

void LiveLinkService::registerServer(const std::string&, const std::string&, std::weak_ptr<LiveLinkDelegate>) {}
void LiveLinkService::unregisterServer(const std::string&) {}

// ---- in-process service ------------------------------------------------------------------------

InProcessLiveLinkService::InProcessLiveLinkService() = default;
InProcessLiveLinkService::~InProcessLiveLinkService() = default;

void InProcessLiveLinkService::registerServer(const std::string& bundleIdentifier, const std::string& applicationName,
                                              std::weak_ptr<LiveLinkDelegate> server) {
    if (bundleIdentifier.empty()) return;
    // Registering an identifier again replaces its server. The name registered last becomes the
    // source application name of links made afterwards, whichever server they go to.
    servers_[bundleIdentifier] = Server{applicationName, std::move(server)};
    applicationName_ = applicationName;
}

void InProcessLiveLinkService::unregisterServer(const std::string& bundleIdentifier) { servers_.erase(bundleIdentifier); }

std::shared_ptr<LiveLink> InProcessLiveLinkService::editRequest(const fnd::Value& data, const std::string& sourceName,
                                                                std::weak_ptr<LiveLinkDelegate> delegate,
                                                                const std::string& itemKey) {
    // Dropping dead and closed links first means the lookup below can only find one whose client
    // is still open.
    for (auto it = links_.begin(); it != links_.end();) {
        auto c = it->second.client.lock();
        if (!c || !c->isOpen()) it = links_.erase(it);
        else ++it;
    }
    if (!data.isDictionary()) return nullptr;
    auto found = servers_.find(data[LiveLinkBundleIdentifierKey].stringValue());
    if (found == servers_.end()) return nullptr;
    auto server = found->second.delegate.lock();
    if (!server) return nullptr;

    // Asking again for an open link: the server shows the item again.
    if (auto it = links_.find(itemKey); !itemKey.empty() && it != links_.end()) {
        auto client = it->second.client.lock();
        auto serverEnd = it->second.server.lock();
        // Reuse needs the same delegate as well as the same key. Another delegate asking with that
        // key gets a new link, which then takes over the table entry.
        if (client && serverEnd && serverEnd->isOpen() && client->delegate() == delegate.lock()) {
            // The answer is ignored here: the link is already open, so a refusal doesn't end it.
            server->liveLinkClientDidRequestEdit(*serverEnd);
            return client;
        }
    }

    Pasteboard* pasteboard = &Pasteboard::withUniqueName();
    auto client = std::make_shared<LiveLink>(itemKey, sourceName, applicationName_, data, std::move(delegate), pasteboard);
    auto serverEnd = std::make_shared<LiveLink>(itemKey, sourceName, applicationName_, data, server, pasteboard);
    LiveLink::connect(client, serverEnd);
    // The server has to take its own reference to serverEnd during this call, because only weak
    // ones remain once editRequest returns. A server that accepts but closes the link within the
    // call counts as refusing.
    if (!server->liveLinkClientDidRequestEdit(*serverEnd) || !serverEnd->isOpen()) {
        // Refused: the link never existed, so nobody hears of it closing.
        client->open_ = false;
        serverEnd->open_ = false;
        pasteboard->releaseGlobally();
        return nullptr;
    }
    // A link without a key works but is not remembered, so asking again makes another one.
    if (!itemKey.empty()) links_[itemKey] = Pair{client, serverEnd};
    return client;
}

}  // namespace kit
