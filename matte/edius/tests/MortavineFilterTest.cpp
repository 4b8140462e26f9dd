// MortavineVideoFilter loaded from its file by the host: registration, the
// interface matrix, the parameter blob, and every reference given back.
#include "EdiusFilterFixture.h"

#include <gtest/gtest.h>

namespace {
constexpr IID kClassId = MakeGuid("{44450ACD-2F9C-4FD0-8239-3DEE1E6851B0}");
constexpr std::uint32_t kVersion = 0x00010014;

// The record as the tests see it, byte for byte.
struct Record {
    std::uint32_t nVersion;
    std::int32_t nView, nMatting;
    std::uint8_t r, g, b, reserved;
    std::int32_t nScreenArea, nKeyingThreshold, nExpandMask, nFGObjectCount, nBlockSize;
};
// Four 4-byte fields, four single bytes and five 4-byte fields add up to 4 + 8 + 4 + 20 = 36
// bytes, so the struct has no padding and BytesOf gives exactly the stored layout.
static_assert(sizeof(Record) == 36);
// Field order matches Record: version, view 0, matting 0, the three colour bytes and the reserved
// byte all 0, then screen area 90, keying threshold 127, expand mask 50, one foreground object,
// block size 16.
const Record kDefaults{kVersion, 0, 0, 0, 0, 0, 0, 90, 127, 50, 1, 16};


// Each test gets a host that loads the filter from its file, with Record as the shape of the
// parameter blob it reads and writes.
class MortavineHost : public EdiusFilterFixture<Record> {
protected:
    MortavineHost() : EdiusFilterFixture(MORTAVINE_FILTER_PATH) {}
};
}  // namespace

TEST_F(MortavineHost, RegistersItsInformationThroughTheSecondRegistrar) {
    EXPECT_TRUE(host.SecondGeneration());
    const EdiusHost::Info info = host.ReadInfo();
    EXPECT_EQ(info.type, 1);
    EXPECT_EQ(info.uniqueName, u"Mortavine v1.2");
    EXPECT_EQ(info.displayName, u"Mortavine v1.2");
    EXPECT_EQ(info.category, u"\\QNV\\");
    EXPECT_EQ(info.description, u"Auto Garbage Matte");
    EXPECT_FALSE(info.vendor.empty());
    EXPECT_EQ(info.version, kVersion);
    EXPECT_EQ(info.infoFlags, 44u);
    const auto events = host.Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().detail, "registrar2 null 0");  // start-up asks with no owner
}

// The registered object answers only the information interfaces, while a created instance also
// answers renderer and video-filter queries.
TEST_F(MortavineHost, OnlyInstancesOfferRendererAndVideoFilter) {
    IUnknown* registered = host.RegisteredObject();
    EXPECT_TRUE(Offers(registered, IID_IUnknown));
    EXPECT_TRUE(Offers(registered, kClassId));
    EXPECT_TRUE(Offers(registered, IID_ICtsPlugInInfo));
    EXPECT_FALSE(Offers(registered, IID_ICtsPlugInRenderer));
    EXPECT_FALSE(Offers(registered, IID_ICtsPlugInVideoFilter));

    FilterInstance instance(host, nullptr);
    ASSERT_EQ(instance.Result(), S_OK);
    for (const IID* iid : {&IID_IUnknown, &kClassId, &IID_ICtsPlugInInfo, &IID_ICtsPlugInRenderer, &IID_ICtsPlugInVideoFilter})
        EXPECT_TRUE(Offers(instance.Get(), *iid));
    EXPECT_EQ(instance->GetCapabilities(), 0x2401u);
    EXPECT_EQ(instance->IsDialogHidden(), 1);
    // IUnknown is the same object whichever interface it is asked from.
    void *a = nullptr, *b = nullptr;
    instance->QueryInterface(IID_IUnknown, &a);
    registered->QueryInterface(IID_IUnknown, &b);
    // The registered object and the instance are separate objects, so their IUnknown pointers
    // differ.
    EXPECT_NE(a, b);
    // Each successful QueryInterface added a reference, which is given back here.
    static_cast<IUnknown*>(a)->Release();
    static_cast<IUnknown*>(b)->Release();
}

// Blobs under 4 bytes fail with E_OUTOFMEMORY, and blobs of 4 to 35 bytes fall back to the
// defaults.
TEST_F(MortavineHost, BlobsLoadAsTheirRecordOrTheDefaults) {
    // The reserved byte and every other byte as stored.
    Record stored{kVersion, 1, 1, 10, 20, 30, 0x5A, 40, 200, 7, 3, 32};
    std::vector<std::uint8_t> longer = BytesOf(stored);
    // A byte past the 36-byte record is ignored, so the 37-byte blob loads as stored.
    longer.push_back(0xEE);
    // Every value outside its dialog range: kept as stored, and saved back so.
    Record wild{kVersion, 7, -3, 1, 2, 3, 0xFF, 101, 256, -1, 0, 65};
    // An 88-byte blob stamped with a different version loads the defaults, not its bytes.
    std::vector<std::uint8_t> keyerBlob = BlobWithVersion(0x00010000, 88);
    using C = BlobCase;
    ExpectBlobsLoadAs({
        {"no blob", C::None, {}, S_OK, kDefaults},
        {"a buffer without data", C::NoData, {}, E_OUTOFMEMORY, kDefaults},
        {"0 bytes", C::Bytes, {}, E_OUTOFMEMORY, kDefaults},
        {"3 bytes", C::Bytes, BlobWithVersion(kVersion, 3), E_OUTOFMEMORY, kDefaults},
        {"4 bytes", C::Bytes, BlobWithVersion(kVersion, 4), S_OK, kDefaults},
        {"35 bytes", C::Bytes, BlobWithVersion(kVersion, 35), S_OK, kDefaults},
        {"36 bytes", C::Bytes, BytesOf(stored), S_OK, stored},
        {"37 bytes", C::Bytes, longer, S_OK, stored},
        {"a keyer blob", C::Bytes, keyerBlob, S_OK, kDefaults},
        {"values out of range", C::Bytes, BytesOf(wild), S_OK, wild},
    });
}

// Save gives back the loaded record unchanged.
TEST_F(MortavineHost, SavingReportsHostFailures) {
    Record stored{kVersion, 2, 0, 0xAB, 0xCD, 0xEF, 0x5A, 0, 0, 200, 10, 1};
    FilterInstance instance = Instance(stored);
    EXPECT_EQ(instance.Save(), BytesOf(stored));

    HRESULT hr = S_OK;
    // When the host cannot allocate data, Save returns nothing and reports E_OUTOFMEMORY.
    host.FailAllocateData();
    EXPECT_TRUE(instance.Save(&hr).empty());
    EXPECT_EQ(hr, E_OUTOFMEMORY);
    // Faults are cleared between cases so the next failure is the only one active.
    host.ClearFaults();
    // A failing buffer creation passes the host's own result, here E_PENDING, straight through.
    host.FailCreateBuffer(E_PENDING);
    EXPECT_TRUE(instance.Save(&hr).empty());
    EXPECT_EQ(hr, E_PENDING);
    host.ClearFaults();
    EXPECT_EQ(instance->SaveParameters(nullptr), E_POINTER);
}

TEST_F(MortavineHost, StartupFailsWithoutFactoryOrRegistrar) {
    EXPECT_EQ(host.CallStartup(true), 0);
    // Startup also returns 0 when only the second registrar service is withheld.
    host.FailService(IID_ICtsPlugInRegistrar2);
    EXPECT_EQ(host.CallStartup(false), 0);
}

// With no blob and no dialog open, showing the dialog fails with E_FAIL, and closing or applying
// it returns E_INVALIDARG.
TEST_F(MortavineHost, InstanceWithoutDialogAnswersTheDialogOperations) {
    FilterInstance instance(host, nullptr);
    EXPECT_EQ(instance->ShowSettingsDialog(1), E_FAIL);
    EXPECT_EQ(instance->CloseSettingsDialog(), E_INVALIDARG);
    EXPECT_EQ(instance->ApplyDialogParameters(), E_INVALIDARG);
}
