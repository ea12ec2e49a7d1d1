// The exports and the class factory.
#include "probe-addin/module/exports.h"
#include "probe-addin/module_globals.h"
#include "tests/support/host_fixture.h"

namespace {

// {C23D3FD0-584D-405D-A97E-DB578A437C53} differs from this library's class.
constexpr CLSID kOtherClass = {
    0xC23D3FD0, 0x584D, 0x405D, {0xA9, 0x7E, 0xDB, 0x57, 0x8A, 0x43, 0x7C, 0x53}};

using ModuleExports = HostFixture;

// An unknown class leaves the out pointer at its sentinel value and creates no object.
TEST_F(ModuleExports, UnknownClassCreatesNoFactory) {
    void* sentinel = &host;
    void* out = sentinel;
    EXPECT_EQ(DllGetClassObject(kOtherClass, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, sentinel);
    EXPECT_EQ(ObjectCount, 0);
}

// A new factory counts as one object and is held only by the caller. Its count goes 1 to 2 to 1 to
// 0, and the last Release brings ObjectCount back to 0.
TEST_F(ModuleExports, FactoryHeldOnceByCaller) {
    IClassFactory* factory = nullptr;
    ASSERT_EQ(DllGetClassObject(classId, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    EXPECT_EQ(ObjectCount, 1);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    EXPECT_EQ(factory->AddRef(), 2u);
    EXPECT_EQ(factory->Release(), 1u);
    EXPECT_EQ(factory->Release(), 0u);
    EXPECT_EQ(ObjectCount, 0);
}

// IUnknown and IClassFactory give the same pointer. Any other interface is refused and nulls the
// out pointer, and a null out pointer gets E_POINTER.
TEST_F(ModuleExports, FactoryAnswersUnknownAndClassFactoryOnly) {
    void* out = nullptr;
    ASSERT_EQ(DllGetClassObject(classId, IID_IUnknown, &out), S_OK);
    auto* unknown = static_cast<IUnknown*>(out);
    void* again = nullptr;
    EXPECT_EQ(unknown->QueryInterface(IID_IClassFactory, &again), S_OK);
    EXPECT_EQ(again, out);
    // Releases the reference the QueryInterface above added.
    static_cast<IUnknown*>(again)->Release();
    void* none = &out;
    EXPECT_EQ(unknown->QueryInterface(IID_IcvProbeAddIn, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(unknown->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    unknown->Release();
}

// An interface the factory lacks gives E_NOINTERFACE with the out pointer nulled and the new
// factory destroyed. A null out pointer gives E_POINTER before anything is created.
TEST_F(ModuleExports, UnofferedInterfaceDestroysTheNewFactory) {
    void* out = &host;
    EXPECT_EQ(DllGetClassObject(classId, IID_IcvProbeAddIn, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(ObjectCount, 0);
    EXPECT_EQ(DllGetClassObject(classId, IID_IClassFactory, nullptr), E_POINTER);
    EXPECT_EQ(ObjectCount, 0);
}

// Each LockServer(TRUE) adds to ObjectCount, so two locks keep the library in use after the
// factory is gone. Trace: 2 locks, then one FALSE leaves 1 (S_FALSE), then another leaves 0
// (S_OK).
TEST_F(ModuleExports, LockServerCountsLocks) {
    platform::com_ptr<IClassFactory> factory;
    ASSERT_EQ(DllGetClassObject(classId, IID_IClassFactory, factory.put_void()), S_OK);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    factory.reset();
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    EXPECT_EQ(ObjectCount, 2);
    ASSERT_EQ(DllGetClassObject(classId, IID_IClassFactory, factory.put_void()), S_OK);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    factory.reset();
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    ASSERT_EQ(DllGetClassObject(classId, IID_IClassFactory, factory.put_void()), S_OK);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    factory.reset();
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

// The null out pointer is caught first even with an outer object. Then aggregation is refused, and
// then an unoffered interface, each nulling out.
TEST_F(ModuleExports, CreateInstanceChecksInOrder) {
    platform::com_ptr<IClassFactory> factory;
    ASSERT_EQ(DllGetClassObject(classId, IID_IClassFactory, factory.put_void()), S_OK);
    IUnknown* outer = host.Object();
    EXPECT_EQ(factory->CreateInstance(outer, IID_IcvProbeAddIn, nullptr), E_POINTER);
    void* out = &host;
    EXPECT_EQ(factory->CreateInstance(outer, IID_IcvProbeAddIn, &out), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
    out = &host;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(ObjectCount, 1);  // only the factory: the refused connection is gone
    EXPECT_TRUE(AddInJournal().empty());
}

// Once the factory is released, the connection alone counts as the one object, held once by the
// caller.
TEST_F(ModuleExports, CreateInstanceCountsTheConnection) {
    platform::com_ptr<IClassFactory> factory;
    ASSERT_EQ(DllGetClassObject(classId, IID_IClassFactory, factory.put_void()), S_OK);
    platform::com_ptr<IcvProbeAddIn> connection;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IcvProbeAddIn, connection.put_void()), S_OK);
    factory.reset();
    EXPECT_EQ(ObjectCount, 1);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    EXPECT_EQ(connection->AddRef(), 2u);
    EXPECT_EQ(connection->Release(), 1u);
}

TEST_F(ModuleExports, NoSelfRegistration) {
    EXPECT_EQ(DllRegisterServer(), E_FAIL);
    EXPECT_EQ(DllUnregisterServer(), E_FAIL);
}

// Formats each part of the GUID as upper-case hexadecimal, zero-padded to its width.
TEST_F(ModuleExports, IdentifiersMatchTheirTextForms) {
    // The registry form of each identifier, byte for byte.
    auto text = [](const GUID& g) {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                      static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                      g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
        return std::string(buffer);
    };
    EXPECT_EQ(text(IID_IcvProbeAddIn), "E6F64157-507A-40CF-9A31-CAC244096F97");
    EXPECT_EQ(text(IID_IcvProbeAddIn2), "09B25B7F-9120-42D2-961F-1A0E1F4A446C");
    EXPECT_EQ(text(IID_IcvProbeSystem), "869EB486-20AA-4E06-A0F5-FF3ACD4D6A35");
    EXPECT_EQ(text(IID_IcvProbeSystem2), "E6F19FBB-E1E1-4FA1-A9E3-E81AA48F833B");
    EXPECT_EQ(text(IID_IClassFactory), "00000001-0000-0000-C000-000000000046");
    // Flipping the low bit of the last byte shows SameGuid tells apart ids that differ in a single
    // byte.
    GUID oneByteOff = IID_IcvProbeSystem;
    oneByteOff.Data4[7] ^= 1;
    EXPECT_FALSE(platform::SameGuid(oneByteOff, IID_IcvProbeSystem));
}

}  // namespace
