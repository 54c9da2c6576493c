#pragma once
#include <cstdint>
#include <string>

// Which request wrote an ErrorInfo. No request writes 3.
enum ErrorKind : int32_t {
    ErrorKindLogin = 0,  // sign-in, registration, re-login, account refresh
    ErrorKindChangePassword = 1,
    ErrorKindCheckUser = 2,
    ErrorKindForgetPassword = 4,
    ErrorKindUrlConfig = 5,
};

// A request's result as it travels to the window that asked, in its result message: the
// text to show, which request it is of and whether it succeeded.
class ErrorInfo {
public:
    ErrorInfo() = default;
    virtual ~ErrorInfo() = default;
    ErrorInfo(const ErrorInfo&) = default;
    ErrorInfo& operator=(const ErrorInfo&) = default;

    // Takes the source's message, leaving it empty there.
    virtual bool CopyFrom(ErrorInfo* source);

    void SetCode(int32_t value) { code = value; }
    int32_t GetCode() const { return code; }
    void SetMessage(const std::string& text) { message = text; }
    const std::string& GetMessage() const { return message; }
    std::string TakeMessage();
    void SetSuccess(bool value) { success = value; }
    bool IsSuccess() const { return success; }
    void SetKind(int32_t value) { kind = value; }
    int32_t GetKind() const { return kind; }

private:
    int32_t code = 0;
    std::string message;
    bool success = false;
    int32_t kind = ErrorKindLogin;
};
