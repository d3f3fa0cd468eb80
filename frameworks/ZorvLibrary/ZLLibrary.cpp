/*
 * Talks to the stencil library's HTTP service: it searches, turns the answers into items, fetches
 * an item's image or file when asked, and uploads. A search goes from searchTerm through
 * parseResults, which resolves relative addresses so that an item can fetch later without the
 * search object. Searches are told apart by a rising token, and a late answer whose token is no
 * longer current is dropped. Failures reach callers as values: no items for a search, an empty or
 * error value for an attribute, an error for an upload.
 */
#include "ZorvLibrary/ZLLibrary.h"

#include "ZorvLibrary/ZLJSON.h"
#include "foundation/UserDefaults.h"
#include "kit/HTTPClient.h"

namespace {

// An empty address stays empty, which ZLItem reads as having nothing to fetch. With a base ending
// in /v1/, "search" becomes /v1/search, while "/img/a.png" replaces the whole path and so drops
// /v1.
std::string resolved(const std::string& url, const std::string& base) {
    if (url.empty() || url.find("://") != std::string::npos) return url;
    std::string b = base;
    while (!b.empty() && b.back() == '/') b.pop_back();
    if (url.front() == '/') {
        // Relative to the server: keep scheme and authority.
        const auto scheme = b.find("://");
        const auto path = scheme == std::string::npos ? std::string::npos : b.find('/', scheme + 3);
        return (path == std::string::npos ? b : b.substr(0, path)) + url;
    }
    return b + "/" + url;
}

fnd::Error serviceError(const std::string& what) {
    return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadUnknownError, what);
}

}  // namespace

ZLItem::ZLItem(std::string identifier, std::string name, std::optional<std::string> description, std::string imageURL,
               std::string dataURL, std::string filename)
    : id_(std::move(identifier)),
      name_(std::move(name)),
      description_(std::move(description)),
      imageURL_(std::move(imageURL)),
      dataURL_(std::move(dataURL)),
      filename_(std::move(filename)) {}

// Name, description, a cached image and a missing address are answered before this returns;
// downloads answer later through the handler. Unknown attribute names are ignored, without a call.
void ZLItem::valuesForAttributes(const std::set<std::string>& attributes, Handler handler, Progress progress) {
    if (attributes.count(ZLItemAttributeName)) {
        ZLValue v;
        v.string = name_;
        handler(ZLItemAttributeName, v);
    }
    if (attributes.count(ZLItemAttributeDescription)) {
        ZLValue v;
        v.string = description_;
        handler(ZLItemAttributeDescription, v);
    }
    // A strong reference in the image callback would make a cycle, as the item holds the request.
    // The weak one is empty unless a shared_ptr owns the item, and the image is then not cached;
    // the callback passes it to the handler either way.
    std::weak_ptr<ZLItem> weak = weak_from_this();
    if (attributes.count(ZLItemAttributeImage)) {
        if (image_) {
            ZLValue v;
            v.image = image_;
            handler(ZLItemAttributeImage, v);
        } else if (imageURL_.empty()) {
            handler(ZLItemAttributeImage, ZLValue{});
        } else {
            requests_.push_back(kit::HTTPClient::get(imageURL_, [weak, handler](const kit::HTTPResponse& r) {
                ZLValue v;
                if (r.ok()) {
                    auto image = draw::Image::fromData(fnd::Bytes(r.body.begin(), r.body.end()));
                    if (image.ok()) v.image = image.value();
                }
                // A failed download stores null, so the next call tries again.
                if (auto self = weak.lock()) self->image_ = v.image;
                handler(ZLItemAttributeImage, v);
            }));
        }
    }
    if (attributes.count(ZLItemAttributeData)) {
        if (dataURL_.empty()) {
            ZLValue v;
            v.error = serviceError("The stencil has no download address.");
            handler(ZLItemAttributeData, v);
        } else {
            // Copied so that the callback needs nothing from the item.
            const std::string filename = filename_;
            requests_.push_back(kit::HTTPClient::get(
                dataURL_,
                [handler, filename](const kit::HTTPResponse& r) {
                    ZLValue v;
                    if (r.ok()) v.data = ZLFileWrapper{filename, r.body};
                    else v.error = r.error ? *r.error : serviceError("The server answered " + std::to_string(r.status) + ".");
                    handler(ZLItemAttributeData, v);
                },
                progress));
        }
    }
}

ZLLibrarySearch::ZLLibrarySearch(std::string baseURL) : base_(std::move(baseURL)) {
    // Read once here; a later change of the default doesn't reach this object.
    if (base_.empty()) base_ = fnd::UserDefaults::standardUserDefaults().stringForKey(ZLLibraryServiceURLKey);
}

// The pending search's callback captures this, so the request is cancelled before the object goes.
ZLLibrarySearch::~ZLLibrarySearch() {
    if (request_) request_->cancel();
}

fnd::Result<std::vector<std::shared_ptr<ZLItem>>> ZLLibrarySearch::parseResults(const std::string& json,
                                                                                const std::string& base) {
    auto parsed = zl::parseJSON(json);
    if (!parsed.ok()) return parsed.error();
    const fnd::Value& root = parsed.value();
    // A missing results array is an error, while an empty one is a good answer with no items.
    if (!root.isDictionary() || !root["results"].isArray()) return serviceError("The answer holds no results.");
    std::vector<std::shared_ptr<ZLItem>> items;
    for (const fnd::Value& r : root["results"].arrayValue()) {
        // Entries without an identifier or a name are skipped.
        if (!r.isDictionary() || !r["id"].isString() || !r["name"].isString()) continue;
        std::optional<std::string> description;
        if (r["description"].isString()) description = r["description"].stringValue();
        items.push_back(std::make_shared<ZLItem>(r["id"].stringValue(), r["name"].stringValue(), description,
                                                 resolved(r["image"].stringValue(), base),
                                                 resolved(r["data"].stringValue(), base), r["filename"].stringValue()));
    }
    return items;
}

long ZLLibrarySearch::searchTerm(const std::string& term, Completion completion) {
    // Counted before the early return below, so an empty term also makes an older search's answer
    // stale.
    const long token = ++token_;
    if (request_) request_->cancel();
    request_.reset();
    if (base_.empty() || term.empty()) {
        if (completion) completion({});
        return token;
    }
    const std::string base = base_;
    request_ = kit::HTTPClient::get(kit::HTTPClient::urlWithQuery(resolved("search", base), {{"q", term}}),
                                    [this, token, base, completion](const kit::HTTPResponse& r) {
                                        // With search 1 pending, search 2 sets token_ to 2; if the
                                        // answer to 1 still arrives, 1 differs from 2 and its
                                        // completion doesn't run.
                                        if (token != token_) return;  // an older search
                                        // Cleared before the completion runs, since that may start
                                        // a new search and set request_ again.
                                        request_.reset();
                                        std::vector<std::shared_ptr<ZLItem>> items;
                                        if (r.ok()) {
                                            auto parsed = parseResults(r.body, base);
                                            if (parsed.ok()) items = std::move(parsed.value());
                                        }
                                        if (completion) completion(items);
                                    });
    return token;
}

void ZLLibrarySearch::upload(const ZLFileWrapper& file, std::function<void(std::optional<fnd::Error>)> completion) {
    if (base_.empty()) {
        if (completion) completion(serviceError("No library service is set."));
        return;
    }
    // The callback doesn't capture this and the handle is not stored, so the destructor's cancel
    // doesn't touch an upload.
    kit::HTTPClient::post(resolved("upload", base_), file.contents, "application/octet-stream",
                          {{"X-Filename", kit::HTTPClient::percentEncoded(file.preferredFilename)}},
                          [completion](const kit::HTTPResponse& r) {
                              if (!completion) return;
                              if (r.ok()) completion(std::nullopt);
                              else completion(r.error ? *r.error : serviceError("The server answered " + std::to_string(r.status) + "."));
                          });
}
