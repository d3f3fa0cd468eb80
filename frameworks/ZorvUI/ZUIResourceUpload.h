#pragma once
// ZUIResourceUploadController: the sheet that uploads a stencil to the
// online stencil library. It shows the stencil's preview and the name it
// will have on the service, and sends the file through the library client
// when the user presses Upload. Cancel (or Escape) closes the sheet and
// stops waiting for an upload under way. A failure is presented on the sheet, which
// stays up so the user can try again; success closes it.
//
// The delegate says which files can be uploaded, the name a file goes under
// and the preview. Only single-file stencils are sent (a package is refused
// with a message).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "draw/Image.h"
#include "foundation/Error.h"
#include "kit/Responder.h"

namespace kit {
class Button;
class ImageView;
class TextField;
class Window;
}  // namespace kit

class ZUIResourceUploadDelegate {
public:
    virtual ~ZUIResourceUploadDelegate() = default;
    virtual bool supportsUploadingResourceAtURL(const std::string& url) const = 0;
    // The name the file is sent under (zipExtension: it is sent zipped).
    virtual std::string validFilenameForUploading(const std::string& filename, bool /*zipExtension*/) const {
        return filename;
    }
    // A picture of the resource; null when none can be made.
    virtual draw::Image::Ptr previewImageForUploadAtURL(const std::string& url) = 0;
};

class ZUIResourceUploadController : public kit::Responder {
public:
    // The sheet of the nib of this name.
    static constexpr const char* NibName = "ZUIResourceUploadController";

    explicit ZUIResourceUploadController(ZUIResourceUploadDelegate* delegate);  // non-owning
    ~ZUIResourceUploadController() override;

    void loadWindow();
    kit::Window* window() const { return window_.get(); }
    // Shows the sheet for the file on the window (on its own without one).
    // A file that cannot be uploaded is refused with a message instead.
    void uploadResourceAtURL(const std::string& url, kit::Window* window);

    const std::string& resourceURL() const { return url_; }
    bool isUploading() const { return uploading_; }
    bool isSheetShown() const;
    kit::TextField* nameField() const { return name_; }
    kit::TextField* statusField() const { return status_; }
    kit::ImageView* previewView() const { return preview_; }
    kit::Button* uploadButton() const { return upload_; }
    kit::Button* cancelButton() const { return cancel_; }

    // Runs when the sheet closes: cancelled when the user gave up, else
    // after the upload succeeded.
    void setCompletionHandler(std::function<void(bool cancelled)> handler) { completion_ = std::move(handler); }

    void upload(kit::Object* sender);
    void cancel(kit::Object* sender);
    const kit::ActionTable& actionTable() const override;

private:
    void finished(std::optional<fnd::Error> error);
    void endSheet(bool cancelled);
    void present(const fnd::Error& error);

    ZUIResourceUploadDelegate* delegate_;
    std::unique_ptr<kit::Window> window_;
    kit::Window* parent_ = nullptr;
    kit::TextField* name_ = nullptr;
    kit::TextField* status_ = nullptr;
    kit::ImageView* preview_ = nullptr;
    kit::Button* upload_ = nullptr;
    kit::Button* cancel_ = nullptr;
    std::string url_;
    bool uploading_ = false;
    std::shared_ptr<int> generation_ = std::make_shared<int>(0);  // a newer try or a cancel drops older answers
    std::function<void(bool)> completion_;
};
