/*
 * Registers the device by its keychain and treats the answer as a sign-in. ReadSignInAnswer reads
 * it, and the outcome is posted as WM_LOGIN_RESULT.
 */
#include "client/account_handlers.h"

#include "client/account_tasks.h"
#include "client/messages.h"
#include "client/sign_in_answer.h"
#include "client/task_runners.h"
#include "model/configure.h"
#include "model/error_info.h"

namespace {

// The three failure texts are equal, so the user reads the same words whichever of these failures
// occurs.
const RequestRow kRegister = {
    .worker = &PostTaskToWebRunner,
    .waits = true,
    .kind = ErrorKindLogin,
    .resultMessage = WM_LOGIN_RESULT,
    .failureMessage = WM_LOGIN_RESULT,
    .failureTexts = {"注冊失敗", "注冊失敗", "注冊失敗"},
    .readAnswer = &ReadSignInAnswer,
};

}  // namespace

DeviceRegisterManager::DeviceRegisterManager(IDataStore* store, IVpnTaskManager* manager)
    : vpnTaskHandler(store, manager, kRegister) {}

void DeviceRegisterManager::Start(const std::string& keychain) {
    Launch(new DeviceRegisterTask(keychain, Configure::GetInstance()->GetVpnConfig()->GetVersion()));
}
