// Both EDIUS filter files loaded into one host process, side by side: each
// registers its own values and keeps its symbols to itself.
#include "EdiusInstance.h"

#include <gtest/gtest.h>

namespace {
// Each row holds one file's expected answers: whether it reports itself as second generation, the
// information strings, its version and capabilities, the optional information flags (nullopt for
// the first file, so it must report none) and the size in bytes of the record an instance saves.
struct Expected {
    const char* path;
    bool secondGeneration;
    std::u16string uniqueName, displayName, description;
    std::uint32_t version, capabilities;
    std::optional<std::uint32_t> infoFlags;
    std::uint32_t blobSize;
};

}  // namespace

// Both files are loaded and started before either is checked, so every answer below is given while
// the other file's host is also loaded.
TEST(BothEdiusFilters, RegisterSideBySideAndGiveEverythingBack) {
    const Expected filters[] = {
        {QUENDREL_FILTER_PATH, false, u"QUENDREL Green GPU v1.0", u"QUENDREL Green v1.0", u"High quality Chroma-Keyer",
         0x00010000, 0x21, std::nullopt, 88},
        {MORTAVINE_FILTER_PATH, true, u"Mortavine v1.2", u"Mortavine v1.2", u"Auto Garbage Matte", 0x00010014, 0x2401, 44u, 36},
    };
    // Counted before the hosts exist and compared only after their scope has closed, so every
    // object either host or filter made must be gone by then.
    const int baseline = EdiusHost::LiveObjects();
    {
        // One host per file, destroyed at the closing brace before the final counts.
        EdiusHost hosts[2];
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(hosts[i].Load(filters[i].path)) << hosts[i].Error();
            ASSERT_EQ(hosts[i].StartupResult(), 1);
        }
        for (int i = 0; i < 2; ++i) {
            const Expected& e = filters[i];
            EdiusHost& host = hosts[i];
            EXPECT_EQ(host.SecondGeneration(), e.secondGeneration);
            const EdiusHost::Info info = host.ReadInfo();
            EXPECT_EQ(info.type, 1);
            EXPECT_EQ(info.uniqueName, e.uniqueName);
            EXPECT_EQ(info.displayName, e.displayName);
            EXPECT_EQ(info.category, u"\\QNV\\");
            EXPECT_EQ(info.description, e.description);
            EXPECT_EQ(info.version, e.version);
            EXPECT_EQ(info.infoFlags, e.infoFlags);

            // The interface matrix: the registered object answers for its information only.
            IUnknown* registered = host.RegisteredObject();
            // No blob: an instance with the filter's default record, which must still be created
            // with S_OK.
            FilterInstance instance(host, nullptr);
            ASSERT_EQ(instance.Result(), S_OK);
            struct Row {
                const IID* iid;
                bool registeredOffers, instanceOffers;
            };
            for (const Row& r : {Row{&IID_IUnknown, true, true}, Row{&IID_ICtsPlugInInfo, true, true},
                                 Row{&IID_ICtsPlugInRenderer, false, true}, Row{&IID_ICtsPlugInVideoFilter, false, true},
                                 Row{&IID_ICtsPixCopy, false, false}}) {
                // Each row is checked on both objects; the index in the message names the file: 0
                // for the first, 1 for the second.
                EXPECT_EQ(Offers(registered, *r.iid), r.registeredOffers) << i;
                EXPECT_EQ(Offers(instance.Get(), *r.iid), r.instanceOffers) << i;
            }
            EXPECT_EQ(instance->GetCapabilities(), e.capabilities);
            const std::vector<std::uint8_t> blob = instance.Save();
            // Asserted, not expected, because the version is copied from the first four bytes
            // below; both expected sizes, 88 and 36, leave room for it.
            ASSERT_EQ(blob.size(), e.blobSize);
            std::uint32_t version;
            std::memcpy(&version, blob.data(), 4);
            EXPECT_EQ(version, e.version);

            // Reference counts as the host sees them: its own reference and one more.
            registered->AddRef();
            // Release returns the count left, so 1 after this AddRef and Release pair means only
            // the host's own reference is held.
            EXPECT_EQ(registered->Release(), 1u);
            instance->AddRef();
            EXPECT_EQ(instance->Release(), 1u);

            HostVideoFrame* source = HostVideoFrame::Create({16, 4, 8, 0, true}, 0x80);
            HostVideoFrame* destination = HostVideoFrame::Create({16, 4, 8, 0, true}, 0);
            // The rectangle covers the frames' full 16 by 4, and rendering must succeed for both
            // files.
            EXPECT_EQ(instance.Render(source, destination, {0, 0, 16, 4}), S_OK);
            // Released inside the loop so that no frame outlives the iteration; the live frame
            // count is checked at the end.
            source->Release();
            destination->Release();
        }
        for (EdiusHost& host : hosts) {
            // Unloaded inside the scope, and the file must then answer that none of its objects is
            // alive.
            host.Unload();
            EXPECT_EQ(host.CanUnloadAnswer(), S_OK);
        }
    }
    EXPECT_EQ(EdiusHost::LiveObjects(), baseline);
    EXPECT_EQ(EdiusHost::LiveDeviceAllocations(), 0u);
    EXPECT_EQ(HostVideoFrame::LiveFrames(), 0);
}
