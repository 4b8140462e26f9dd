// A filter file loaded by the host for one test, its start-up done: the ground
// of the filter tests. At the end the file must answer that it can be unloaded,
// and every host object and frame must be given back.
#pragma once
#include "EdiusInstance.h"
#include "win_standin.h"

#include <gtest/gtest.h>

#include <vector>

template <class Record>
class EdiusFilterFixture : public ::testing::Test {
protected:
    explicit EdiusFilterFixture(const char* filterPath) : path_(filterPath) {}

    void SetUp() override {
        qnwin::ClearMessageBoxes();
        baseline_ = EdiusHost::LiveObjects();
        ASSERT_TRUE(host.Load(path_)) << host.Error();
        ASSERT_EQ(host.StartupResult(), 1);
    }
    void TearDown() override {
        host.Unload();
        EXPECT_EQ(host.CanUnloadAnswer(), S_OK) << "an object of the file is still alive";
        EXPECT_EQ(EdiusHost::LiveObjects(), baseline_) << "a host object was not released";
        EXPECT_EQ(HostVideoFrame::LiveFrames(), 0);
    }

    // An instance made from the record's bytes.
    FilterInstance Instance(const Record& r) {
        HostParameterBuffer* blob = MakeBlob(host, BytesOf(r));
        FilterInstance instance(host, blob);
        blob->Release();
        return instance;
    }

    // A stored blob (or none, or a buffer without data), the result of
    // CreateFilterInstance and the record the instance made from it saves.
    struct BlobCase {
        const char* name;
        enum Kind { Bytes, None, NoData } kind;
        std::vector<std::uint8_t> bytes;
        HRESULT result;
        Record expected;
    };
    // Every blob gives a working instance, however unreadable the blob; the
    // fixture's end checks that each was given back.
    void ExpectBlobsLoadAs(const std::vector<BlobCase>& cases) {
        for (const BlobCase& c : cases) {
            HostParameterBuffer* blob = c.kind == BlobCase::None     ? nullptr
                                        : c.kind == BlobCase::NoData ? HostParameterBuffer::CreateEmpty(&host)
                                                                     : MakeBlob(host, c.bytes);
            FilterInstance instance(host, blob);
            if (blob) blob->Release();
            EXPECT_EQ(instance.Result(), c.result) << c.name;
            ASSERT_TRUE(instance) << c.name;
            EXPECT_EQ(instance.Save(), BytesOf(c.expected)) << c.name;
        }
    }

    EdiusHost host;

private:
    const char* path_;
    int baseline_ = 0;
};
