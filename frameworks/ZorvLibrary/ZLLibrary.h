#pragma once
// ZLLibrarySearch and ZLItem: the online stencil library's search and its
// results. Requests run through kit's HTTP client; every answer comes on the
// main run loop. A newer search drops the results of an older one.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "draw/Image.h"
#include "foundation/Error.h"
#include "foundation/Result.h"

namespace kit {
class HTTPRequest;
}

// The service's address (a user default; empty: no online search).
inline constexpr const char* ZLLibraryServiceURLKey = "ZLLibraryServiceURL";

inline constexpr const char* ZLItemAttributeName = "name";
inline constexpr const char* ZLItemAttributeDescription = "description";
inline constexpr const char* ZLItemAttributeImage = "image";
inline constexpr const char* ZLItemAttributeData = "data";

// A downloaded stencil: the name the service gives it and its bytes.
struct ZLFileWrapper {
    std::string preferredFilename;
    std::string contents;
};

// One attribute's value: a text, an image, the downloaded file, or nothing
// (no description, or the image or download failed).
struct ZLValue {
    std::optional<std::string> string;
    draw::Image::Ptr image;
    std::optional<ZLFileWrapper> data;
    std::optional<fnd::Error> error;
    bool isNull() const { return !string && !image && !data; }
};

class ZLItem : public std::enable_shared_from_this<ZLItem> {
public:
    using Handler = std::function<void(const std::string& attribute, const ZLValue& value)>;
    using Progress = std::function<void(double fraction)>;

    ZLItem(std::string identifier, std::string name, std::optional<std::string> description, std::string imageURL,
           std::string dataURL, std::string filename);

    const std::string& itemIdentifier() const { return id_; }
    const std::string& name() const { return name_; }
    const std::optional<std::string>& description() const { return description_; }
    // The handler runs once per attribute: name and description before this
    // returns, image and data later on the main loop (progress of the data
    // through progress).
    void valuesForAttributes(const std::set<std::string>& attributes, Handler handler, Progress progress = {});

private:
    std::string id_, name_;
    std::optional<std::string> description_;
    std::string imageURL_, dataURL_, filename_;
    draw::Image::Ptr image_;
    std::vector<std::shared_ptr<kit::HTTPRequest>> requests_;
};

class ZLLibrarySearch {
public:
    using Completion = std::function<void(const std::vector<std::shared_ptr<ZLItem>>& items)>;
    // baseURL empty: the user default.
    explicit ZLLibrarySearch(std::string baseURL = {});
    ~ZLLibrarySearch();

    const std::string& baseURL() const { return base_; }
    bool isAvailable() const { return !base_.empty(); }
    // Starts a search; answers its token. The completion runs once (with no
    // items when the service failed or answered nonsense), unless a newer
    // search started first. Without a service it runs at once with none.
    long searchTerm(const std::string& term, Completion completion);
    long currentToken() const { return token_; }
    // The results of a search answer (JSON), relative addresses resolved
    // against the base; an error for malformed answers.
    static fnd::Result<std::vector<std::shared_ptr<ZLItem>>> parseResults(const std::string& json, const std::string& base);
    // Uploads a stencil file to the service (the completion gets the error, if any).
    void upload(const ZLFileWrapper& file, std::function<void(std::optional<fnd::Error>)> completion);

private:
    std::string base_;
    long token_ = 0;
    std::shared_ptr<kit::HTTPRequest> request_;
};
