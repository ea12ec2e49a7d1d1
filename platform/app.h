// The least application framework an add-in library needs: one application object per library,
// alive while the library is loaded, started and stopped with it.
#pragma once

#include "platform/module_state.h"

namespace platform {

class CWinApp {
public:
    // `name` may be null: the application then has no name of its own.
    explicit CWinApp(const char16_t* name) : name_(name) {}
    virtual ~CWinApp() = default;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Library start-up and shutdown; the defaults do nothing and succeed.
    virtual bool InitInstance() { return true; }
    virtual int ExitInstance() { return 0; }

    const char16_t* Name() const { return name_; }

private:
    const char16_t* name_;
};

}  // namespace platform
