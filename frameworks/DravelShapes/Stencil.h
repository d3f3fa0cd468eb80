#pragma once
// Stencil: a stencil file that the application knows, as the automation
// module lists it: the file, and the application's loader, which opens the
// file as a document when asked. Making one reads nothing from disk.

#include <functional>
#include <memory>
#include <string>
#include <utility>

class ZDPortfolio;
namespace kit {
class Document;
}

class Stencil {
public:
    // Receives the stencil's document and its portfolio, or none and none
    // when the file cannot be read.
    using Completion = std::function<void(std::shared_ptr<kit::Document>, std::shared_ptr<ZDPortfolio>)>;
    using Loader = std::function<void(const Stencil&, const Completion&)>;

    Stencil(std::string url, Loader loader) : url_(std::move(url)), loader_(std::move(loader)) {}

    const std::string& url() const { return url_; }
    const Loader& stencilLoader() const { return loader_; }
    // Opens the stencil through its loader; none and none without one.
    void loadDocument(const Completion& completion) const {
        if (!completion) return;
        if (loader_) loader_(*this, completion);
        else completion(nullptr, nullptr);
    }

private:
    std::string url_;
    Loader loader_;
};
