/*
 * Maps an update error's kind to one localized sentence; the error's other details play no part in
 * the choice.
 */
#include "services/updates/update_error_text.h"

#include "core/l10n.h"

QString updateErrorText(const UpdateError& error) {
    using Kind = UpdateError::Kind;
    switch (error.kind) {
    case Kind::insecure: return L10n::text("更新錯誤不安全");
    case Kind::network: return L10n::text("更新錯誤連線");
    case Kind::timeout: return L10n::text("更新錯誤逾時");
    case Kind::tooLarge: return L10n::text("更新錯誤太大");
    case Kind::badSignature: return L10n::text("更新錯誤簽章");
    case Kind::badFeed: return L10n::text("更新錯誤內容");
    case Kind::downloadMismatch: return L10n::text("更新錯誤檔案");
    case Kind::storage: return L10n::text("更新錯誤儲存");
    }
    // Reached when the kind matches no case above, so the function returns a text for that too.
    return L10n::text("更新錯誤連線");
}
