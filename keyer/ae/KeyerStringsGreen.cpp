// The texts of the green keyer, English and Japanese. Japanese texts are stored
// in Shift-JIS (code page 932) as the host shows them; each escaped line carries
// its text in a comment.
#include "KeyerStrings.h"

namespace qn_green {

const TableString EnglishStringTable[] = {
    {0, ""},
    {1, "Some Layer"},
    {2, "View"},
    {3, "Source|Matte|Result"},
    {4, "GPU On(if available)"},
    {5, ""},
    {6, "Clip Black"},
    {7, "Clip White"},
    {8, "Edge Contract"},
    {9, "Edge Contract"},
    {10, ""},
    {11, "Contract Mask"},
    {12, "Contract Threshold"},
    {13, "Edge Blur"},
    {14, "Edge Blur"},
    {15, ""},
    {16, "Mask Blur Radius (pixel)"},
    {17, "Mask Blur Value"},
    {18, "Basic"},
    {19, "Key Color"},
    {20, "Smooth BG"},
    {21, ""},
    {22, "Shadow"},
    {23, "Hue"},
    {24, "skin, hair color"},
    {25, "blue"},
    {26, "DeBlocking"},
    {27, "DeBlocking"},
    {28, ""},
    {29, "DeBlock Value (pixel)"},
    {30, "Advanced"},
    {31, "Despill"},
    {32, "white, gray"},
    {33, "skin, hair color"},
    {34, "blue"},
    {35, "Screen Gain"},
    {36, "Couldn't acquire Suite."},
    {37, "Couldn't free Suite."},
    {38, "An error occurred."},
    {39, "There is not enough free memory."},
    {40, "QUENDREL(R) Green GPU v1.2"},
    {41, "Copyright (C) QNV. All rights reserved."},
    {42, "Uses the NVIDIA(R) CUDA(TM) runtime when a GPU is available."},
    {43, "Language"},
    {44, "English|Japanese"},
    {45, "GPU: ready"},
    {46, "GPU: no CUDA device found"},
    {47, "GPU: not enough GPU memory"},
    {48, "GPU: CUDA device check failed"},
    {49, "GPU: switched off after an error"},
    {50, "GPU: off"},
    {51, "GPU: unknown state"},
};

const TableString JapaneseStringTable[] = {
    {2, "\225\134\216\246"},  // 表示
    {3, "\223\374\227\315|\203}\203b\203g|\215\207\220\254\214\213\211\312"},  // 入力|マット|合成結果
    {4, "GPU \202\360\216g\227p (\216g\227p\211\302\224\134\202\310\217\352\215\207)"},  // GPU を使用 (使用可能な場合)
    {5, ""},
    {6, "\213P\223x (\210\303)"},  // 輝度 (暗)
    {7, "\213P\223x (\226\276)"},  // 輝度 (明)
    {8, "\203G\203b\203W\216\373\217k"},  // エッジ収縮
    {9, "\203G\203b\203W\216\373\217k"},  // エッジ収縮
    {10, ""},
    {11, "\223K\227p\227\312"},  // 適用量
    {12, "\216\373\217k\202\265\202\253\202\242\222l"},  // 収縮しきい値
    {13, "\203G\203b\203W\202\332\202\251\202\265"},  // エッジぼかし
    {14, "\203G\203b\203W\202\332\202\251\202\265"},  // エッジぼかし
    {15, ""},
    {16, "\202\332\202\251\202\265\224\274\214a (pixel)"},  // ぼかし半径 (pixel)
    {17, "\202\332\202\251\202\265\223K\227p\227\312"},  // ぼかし適用量
    {18, "\212\356\226{\203\201\203j\203\205\201["},  // 基本メニュー
    {19, "\203L\201[\203J\203\211\201["},  // キーカラー
    {20, "\224w\214i\203\200\203\211\217\234\213\216"},  // 背景ムラ除去
    {21, ""},
    {22, "\211e\222\262\220\256"},  // 影調整
    {23, "\220F\221\212\222\262\220\256"},  // 色相調整
    {24, "\222g\220F (\224\247\201E\224\257)"},  // 暖色 (肌・髪)
    {25, "\212\246\220F"},  // 寒色
    {26, "\203u\203\215\203b\203N\203m\203C\203Y\222\341\214\270"},  // ブロックノイズ低減
    {27, "\223K\227p"},  // 適用
    {28, ""},
    {29, "\223K\227p\227\312 (pixel)"},  // 適用量 (pixel)
    {30, "\217\332\215\327\203\201\203j\203\205\201["},  // 詳細メニュー
    {31, "\222\212\217o\220F"},  // 抽出色
    {32, "\213P\223x"},  // 輝度
    {33, "\222g\220F (\224\247\201E\224\257)"},  // 暖色 (肌・髪)
    {34, "\212\246\220F"},  // 寒色
    {35, "\203L\201[\203J\203\211\201[\224\315\210\315"},  // キーカラー範囲
    {36, ""},
    {37, ""},
    {38, ""},
    {39, ""},
    {40, ""},
    {41, ""},
    {42, ""},
    {43, ""},
    {45, "GPU: \216g\227p\211\302\224\134"},  // GPU: 使用可能
    {46, "GPU: CUDA \203f\203o\203C\203X\202\252\202\240\202\350\202\334\202\271\202\361"},  // GPU: CUDA デバイスがありません
    {47, "GPU: GPU \203\201\203\202\203\212\202\252\225s\221\253\202\265\202\304\202\242\202\334\202\267"},  // GPU: GPU メモリが不足しています
    {48, "GPU: CUDA \203f\203o\203C\203X\202\314\212m\224F\202\311\216\270\224s\202\265\202\334\202\265\202\275"},  // GPU: CUDA デバイスの確認に失敗しました
    {49, "GPU: \203G\203\211\201[\202\314\202\275\202\337\216g\227p\202\360\222\342\216~\202\265\202\334\202\265\202\275"},  // GPU: エラーのため使用を停止しました
    {50, "GPU: \225s\216g\227p"},  // GPU: 不使用
    {51, "GPU: \217\363\221\324\225s\226\276"},  // GPU: 状態不明
    {-1, ""},
};

static_assert(sizeof(EnglishStringTable) / sizeof(TableString) == kStringCount);

const char* GetString(int32_t id) { return LookupEnglish(EnglishStringTable, id); }
const char* GetJapaneseString(int32_t id) { return LookupJapanese(JapaneseStringTable, EnglishStringTable, id); }
}  // namespace qn_green
