#include "ZFDocumentEncryptionSettings.h"

#include <string_view>

namespace {

// DER of the object identifier 1.2.840.113549.1.7.3 (CMS enveloped data).
constexpr std::string_view EnvelopedDataOID{"\x06\x09\x2a\x86\x48\x86\xf7\x0d\x01\x07\x03", 11};

bool isEnvelope(std::string_view bytes) {
    // 0x30 is the DER tag of a SEQUENCE, which opens a CMS structure.
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0x30) return false;
    // The 11-byte identifier must lie wholly within the first 32 bytes, so it can start at offset
    // 21 at the latest.
    return bytes.substr(0, 32).find(EnvelopedDataOID) != std::string_view::npos;
}

}  // namespace

bool ZFDocumentEncryptionSettings::isEncrypted(const ZFFileWrapper& wrapper) {
    if (wrapper.isRegularFile()) return isEnvelope(wrapper.regularFileContents());
    return wrapper.memberNamed("encryption.xml") || wrapper.memberNamed("encryption.plist");
}

fnd::Result<ZFFileWrapper> ZFDocumentEncryptionSettings::decryptFileWrapper(const ZFFileWrapper& wrapper,
                                                                             ZFCMSKeySource*) {
    if (!isEncrypted(wrapper)) return wrapper;
    // This build reads no encryption scheme, so no password could open the
    // document: the key source is not asked for one it could never use.
    return fnd::Error(ZFErrorDomain, ZFDocumentEncryptedError, "The document is encrypted.");
}
