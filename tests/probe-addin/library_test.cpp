// The add-in library loaded as a host loads it: by path, through its exports, with its own copy of
// the framework. Under Wine also through real COM activation of the registered class.
#include "platform/library.h"
#include "probe-addin/addin_entry.h"
#include "tests/support/host_fixture.h"
#include "tests/support/sweep_expectations.h"

#include <algorithm>
#include <string>

#include "platform/text.h"

namespace {

using Lines = std::vector<std::string>;

// Converts to UTF-8 and splits at each newline. Text after the last newline is dropped, so a
// journal whose entries each end in a newline gives exactly its entries, and an empty text gives
// none.
Lines SplitLines(const std::u16string& text) {
    Lines lines;
    std::string current;
    for (char c : platform::Utf16ToUtf8(text)) {
        if (c == '\n') {
            lines.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return lines;
}

class AddInLibrary : public HostFixture {
protected:
    // The library and both exports are resolved before HostFixture::SetUp, so a missing library or
    // export stops the test with the loader's error before a host is built.
    void SetUp() override {
        std::string error;
        library_ = platform::Library::Load(TESTADDIN_PATH, error);
        ASSERT_TRUE(library_) << error;
        getClassObject = reinterpret_cast<GetClassObjectFn>(library_.Export("DllGetClassObject"));
        canUnloadNow = reinterpret_cast<CanUnloadNowFn>(library_.Export("DllCanUnloadNow"));
        ASSERT_NE(getClassObject, nullptr);
        ASSERT_NE(canUnloadNow, nullptr);
        HostFixture::SetUp();
    }

    // A property text read through the connection, as the host reads it.
    std::u16string Property(IcvProbeAddIn* connection, std::u16string_view name) {
        // Starts at 0 so the check below proves GetProperty set the flag to 1.
        LONG flag = 0;
        platform::unique_bstr value;
        EXPECT_EQ(connection->GetProperty(&flag, HostText(name), value.put()), S_OK);
        EXPECT_EQ(flag, 1);
        return platform::BstrText(value.get());
    }

    // Holds the loaded module; the function pointers taken from its exports stay usable only while
    // it remains loaded.
    platform::Library library_;
};

// The register and unregister exports exist but return E_FAIL. Passing the interface id where the
// class id belongs gets CLASS_E_CLASSNOTAVAILABLE.
TEST_F(AddInLibrary, ExportsTheFourEntryPoints) {
    using Fn = HRESULT(STDAPICALLTYPE*)();
    auto registerServer = reinterpret_cast<Fn>(library_.Export("DllRegisterServer"));
    auto unregisterServer = reinterpret_cast<Fn>(library_.Export("DllUnregisterServer"));
    ASSERT_NE(registerServer, nullptr);
    ASSERT_NE(unregisterServer, nullptr);
    EXPECT_EQ(registerServer(), E_FAIL);
    EXPECT_EQ(unregisterServer(), E_FAIL);
    void* out = nullptr;
    EXPECT_EQ(getClassObject(IID_IcvProbeAddIn, IID_IClassFactory, &out),
              CLASS_E_CLASSNOTAVAILABLE);
}

// The whole sequence runs twice, with and without IcvProbeSystem2. Only the "created" journal line
// differs between the two rounds.
TEST_F(AddInLibrary, WholeLifeThroughTheExports) {
    for (bool withSystem2 : {true, false}) {
        SCOPED_TRACE(withSystem2 ? "with IcvProbeSystem2" : "without IcvProbeSystem2");
        host.offerSystem2 = withSystem2;
        platform::com_ptr<IcvProbeAddIn> c = Connected(7);
        // A live connection keeps the library loaded; after Disconnect and the release of both
        // pointers, DllCanUnloadNow turns to S_OK.
        EXPECT_EQ(canUnloadNow(), S_FALSE);
        platform::com_ptr<IcvProbeAddIn2> c2;
        ASSERT_EQ(c->QueryInterface(IID_IcvProbeAddIn2, c2.put_void()), S_OK);
        LONG flag = 0;
        EXPECT_EQ(c->SetProperty(&flag, HostText(u"Answer"), HostText(u"1")), S_OK);
        EXPECT_EQ(c->Activate(1), S_OK);
        EXPECT_EQ(c->OnMenuCommand(1001), S_OK);
        EXPECT_EQ(c->SetInstanceName(HostText(u"Probe 1")), S_OK);
        EXPECT_EQ(c->QueryOption(&flag, 4), S_OK);
        EXPECT_EQ(c->QueryOption2(&flag, 5), S_OK);
        EXPECT_EQ(c->AttachModule(&flag, 8), S_OK);
        EXPECT_EQ(c->DetachModule(8), S_OK);
        EXPECT_EQ(c->NotifyValue(-9), S_OK);
        // The setup text includes é and a character outside the Basic Multilingual Plane. Reading
        // it back through Echo checks the UTF-16 round trip.
        EXPECT_EQ(c->SetSetup(&flag, HostText(u"<Setup \u00e9\U0001F600/>")), S_OK);
        EXPECT_EQ(Property(c.get(), u"Echo"), u"<Setup \u00e9\U0001F600/>");
        EXPECT_EQ(c->SaveState(&flag), S_OK);
        EXPECT_EQ(flag, 1);
        EXPECT_EQ(c2->NotifyValue2(12), S_OK);
        EXPECT_EQ(c2->NotifyEvent(), S_OK);
        const Lines journal = SplitLines(Property(c.get(), u"Journal"));
        // The journal can still hold the previous round's entries, so the search runs backwards
        // for the last "created" line. created.base() - 1 is the forward position of that line.
        auto created = std::find_if(journal.rbegin(), journal.rend(), [](const std::string& line) {
            return line.rfind("created", 0) == 0;
        });
        ASSERT_NE(created, journal.rend());
        EXPECT_EQ(
            Lines(created.base() - 1, journal.end()),
            (Lines{withSystem2 ? "created kind 0 system2 1" : "created kind 0 system2 0",
                   "Connect 7", "SetProperty Answer=1", "Activate 1", "OnMenuCommand 1001",
                   "SetInstanceName Probe 1", "QueryOption 4", "QueryOption2 5", "AttachModule 8",
                   "DetachModule 8", "NotifyValue -9", "SetSetup <Setup \u00e9\U0001F600/>",
                   "GetProperty Echo", "SaveState", "NotifyValue2 12", "NotifyEvent"}));
        EXPECT_EQ(c->Disconnect(), S_OK);
        c2.reset();
        c.reset();
        EXPECT_EQ(canUnloadNow(), S_OK);
    }
}

// The sweep runs inside the library through the ServiceSweep property and must give the same
// add-in and host lines as the in-process sweep.
TEST_F(AddInLibrary, EveryHostServiceAcrossTheLibraryBoundary) {
    SetSweepState(host);
    platform::com_ptr<IcvProbeAddIn> c = Connected();
    host.ClearCalls();
    EXPECT_EQ(SplitLines(Property(c.get(), u"ServiceSweep")), kSweepAddInLines);
    Lines log;
    for (const probehost::HostCall& call : host.Calls())
        log.push_back(call.Line());
    EXPECT_EQ(log, kSweepHostLines);
    c->Disconnect();
}

#ifdef _WIN32
// Registers the library's class, as an installer would, for the test's duration.
class Registration {
public:
    explicit Registration(const CLSID& clsid) {
        wchar_t text[64];
        StringFromGUID2(clsid, text, 64);
        key_ = std::wstring(L"CLSID\\") + text;
        wchar_t exe[MAX_PATH];
        const DWORD length = GetModuleFileNameW(nullptr, exe, MAX_PATH);
        std::wstring path(exe, length);
        // Keeps the executable's directory with its trailing backslash. L"" before TESTADDIN_PATH
        // makes the concatenated literal wide.
        path = path.substr(0, path.find_last_of(L'\\') + 1) + L"" TESTADDIN_PATH;
        HKEY server = nullptr;
        ok_ = RegCreateKeyExW(HKEY_CLASSES_ROOT, (key_ + L"\\InprocServer32").c_str(), 0, nullptr,
                              0, KEY_WRITE, nullptr, &server, nullptr) == ERROR_SUCCESS;
        if (ok_) {
            // ok_ reflects creating the key and writing the default value. The length is in bytes
            // and includes the terminating null.
            ok_ = RegSetValueExW(
                      server, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                      static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
            const wchar_t model[] = L"Apartment";
            RegSetValueExW(server, L"ThreadingModel", 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(model), sizeof model);
            RegCloseKey(server);
        }
    }
    // Deletes the whole class key, so the registration lasts only as long as the object.
    ~Registration() { RegDeleteTreeW(HKEY_CLASSES_ROOT, key_.c_str()); }
    bool ok() const { return ok_; }

private:
    std::wstring key_;
    bool ok_ = false;
};

// COM is initialised around a block, so the registration and the connection are released before
// CoUninitialize.
TEST_F(AddInLibrary, CreatedThroughComActivation) {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    {
        Registration registration(ProbeAddInClassId);
        ASSERT_TRUE(registration.ok());
        platform::com_ptr<IcvProbeAddIn> c;
        ASSERT_EQ(CoCreateInstance(ProbeAddInClassId, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IcvProbeAddIn, c.put_void()),
                  S_OK);
        LONG flag = 0;
        EXPECT_EQ(c->Connect(&flag, host.Object(), 3), S_OK);
        EXPECT_EQ(flag, 1);
        const Lines journal = SplitLines(Property(c.get(), u"Journal"));
        EXPECT_EQ(journal.back(), "Connect 3");
        EXPECT_EQ(c->Disconnect(), S_OK);
    }
    CoUninitialize();
}
#endif

}  // namespace
