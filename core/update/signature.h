// Signature check of a downloaded file: an Ed25519 signature of the whole
// file, base64, against the maker's public key (PEM, or the 32 raw key bytes
// in base64). Anything missing, malformed or not matching fails.
#pragma once

#include "platform/win/wintypes.h"

bool VerifyFileSignature(const char* publicKey, const char* signatureBase64, const WCHAR* path);
