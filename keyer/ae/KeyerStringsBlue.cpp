// The texts of the blue keyer, English and Japanese. Japanese texts are stored
// in Shift-JIS (code page 932) as the host shows them; each escaped line carries
// its text in a comment.
#include "KeyerStrings.h"

namespace qn_blue {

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
    {23, "Despill"},
    {24, "skin, hair color"},
    {25, "white"},
    {26, "black"},
    {27, "DeBlocking"},
    {28, "DeBlocking"},
    {29, ""},
    {30, "DeBlock Value (pixel)"},
    {31, "Advanced"},
    {32, "Screen Gain"},
    {33, "Transparency"},
    {34, "Couldn't acquire Suite."},
    {35, "Couldn't free Suite."},
    {36, "An error occurred."},
    {37, "There is not enough free memory."},
    {38, "QUENDREL(R) Blue GPU v1.2"},
    {39, "Copyright (C) QNV. All rights reserved."},
    {40, "Uses the NVIDIA(R) CUDA(TM) runtime when a GPU is available."},
    {41, "Language"},
    {42, "English|Japanese"},
    {43, "GPU: ready"},
    {44, "GPU: no CUDA device found"},
    {45, "GPU: not enough GPU memory"},
    {46, "GPU: CUDA device check failed"},
    {47, "GPU: switched off after an error"},
    {48, "GPU: off"},
    {49, "GPU: unknown state"},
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
    {23, "\222\212\217o\220F"},  // 抽出色
    {24, "\222g\220F (\224\247\201E\224\257)"},  // 暖色 (肌・髪)
    {25, "\224\222"},  // 白
    {26, "\215\225"},  // 黒
    {27, "\203u\203\215\203b\203N\203m\203C\203Y\222\341\214\270"},  // ブロックノイズ低減
    {28, "\223K\227p"},  // 適用
    {29, ""},
    {30, "\223K\227p\227\312 (pixel)"},  // 適用量 (pixel)
    {31, "\217\332\215\327\203\201\203j\203\205\201["},  // 詳細メニュー
    {32, "\203L\201[\203J\203\211\201[\224\315\210\315"},  // キーカラー範囲
    {33, "\223\247\226\276\223x"},  // 透明度
    {34, ""},
    {35, ""},
    {36, ""},
    {37, ""},
    {38, ""},
    {39, ""},
    {40, ""},
    {41, ""},
    {43, "GPU: \216g\227p\211\302\224\134"},  // GPU: 使用可能
    {44, "GPU: CUDA \203f\203o\203C\203X\202\252\202\240\202\350\202\334\202\271\202\361"},  // GPU: CUDA デバイスがありません
    {45, "GPU: GPU \203\201\203\202\203\212\202\252\225s\221\253\202\265\202\304\202\242\202\334\202\267"},  // GPU: GPU メモリが不足しています
    {46, "GPU: CUDA \203f\203o\203C\203X\202\314\212m\224F\202\311\216\270\224s\202\265\202\334\202\265\202\275"},  // GPU: CUDA デバイスの確認に失敗しました
    {47, "GPU: \203G\203\211\201[\202\314\202\275\202\337\216g\227p\202\360\222\342\216~\202\265\202\334\202\265\202\275"},  // GPU: エラーのため使用を停止しました
    {48, "GPU: \225s\216g\227p"},  // GPU: 不使用
    {49, "GPU: \217\363\221\324\225s\226\276"},  // GPU: 状態不明
    {-1, ""},
};

static_assert(sizeof(EnglishStringTable) / sizeof(TableString) == kStringCount);

const char* GetString(int32_t id) { return LookupEnglish(EnglishStringTable, id); }
const char* GetJapaneseString(int32_t id) { return LookupJapanese(JapaneseStringTable, EnglishStringTable, id); }
}  // namespace qn_blue
