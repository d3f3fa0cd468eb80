#pragma once
// ZFDocumentEncryptionSettings: the decryption step of documents that may be
// encrypted. This build reads no encryption scheme: a document that is not
// encrypted passes through unchanged; an encrypted one (a CMS enveloped-data
// file, or a package holding an "encryption.xml" or "encryption.plist"
// member) fails at once with ZFErrorDomain code ZFDocumentEncryptedError,
// without asking the key source for a password no answer could make work.

#include <optional>
#include <string>

#include "ZFFileWrapper.h"
#include "foundation/Result.h"

inline constexpr const char* ZFErrorDomain = "com.zorvworks.ZorvFoundation";
inline constexpr long ZFDocumentEncryptedError = 26;

// Supplies passwords to a decryption (the document loader or the user).
class ZFCMSKeySource {
public:
    virtual ~ZFCMSKeySource() = default;
    // The password for an attempt, or none (the error says why).
    virtual std::optional<std::string> promptForPassword(int count, const std::optional<std::string>& hint,
                                                         fnd::Error* error) = 0;
    virtual bool isUserInteractionAllowed() const { return true; }
};

class ZFDocumentEncryptionSettings {
public:
    // Whether the wrapper holds an encrypted document.
    static bool isEncrypted(const ZFFileWrapper& wrapper);
    // The readable wrapper: the same content when the document is not encrypted.
    static fnd::Result<ZFFileWrapper> decryptFileWrapper(const ZFFileWrapper& wrapper, ZFCMSKeySource* keys);
};
