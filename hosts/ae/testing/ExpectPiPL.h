// Test helper: a plug-in's PiPL against the rows a test writes out, every
// property in the stored order, all of vendor "8BIM", the resource in US
// English. A row with a null text stands for a number.
#pragma once
#include "AePlugin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

struct PiPLRow {
    const char* key;
    int32_t number;
    const char* text;
};

inline void ExpectPiPL(const AePlugin& plugin, const std::vector<PiPLRow>& rows) {
    EXPECT_EQ(plugin.ResourceLanguage(), 1033);
    const auto& props = plugin.PiPL().properties;
    ASSERT_EQ(props.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(props[i].vendor, "8BIM") << i;
        EXPECT_EQ(props[i].key, rows[i].key) << i;
        if (rows[i].text) {
            EXPECT_EQ(props[i].text, rows[i].text) << rows[i].key;
            EXPECT_FALSE(props[i].number) << rows[i].key;
        } else {
            EXPECT_EQ(props[i].number, rows[i].number) << rows[i].key;
        }
    }
}
