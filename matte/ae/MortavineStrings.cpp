// The texts of Mortavine, English and Japanese. Japanese texts are stored in
// Shift-JIS (code page 932) as the host shows them; each escaped line carries
// its text in a comment.
#include "MortavineStrings.h"

namespace qn_mortavine {

// Holds one entry per id, 0 to 47, in id order. Texts joined by '|' carry several choices in one
// string, such as 47, whose two parts "English" and "Japanese" make the Language popup. Id 4 is
// empty, and ids 34 to 38 all read "Make Mask".
const TableString EnglishStringTable[] = {
    {0, "Mortavine - Object Mask %d"},
    {1, "Mortavine - BG Mask"},
    {2, "Mortavine v1.4"},
    {3, "Copyright (C) QNV. All rights reserved."},
    {4, ""},
    {5, "Couldn't load suite."},
    {6, "Couldn't release suite."},
    {7, "An error occurred."},
    {8, "There is not enough free memory."},
    {9, "Select"},
    {10, "Auto Clip|Mask Maker"},
    {11, "View"},
    {12, "Source|Matte|Result"},
    {13, "View"},
    {14, "Preview|Source"},
    {15, "Auto Clip"},
    {16, "Matting"},
    {17, "from RGB|from Alpha"},
    {18, "Key Color"},
    {19, "Block Size (pixel)"},
    {20, "Keying Threshold"},
    {21, "Screen Area"},
    {22, "FG Object Count"},
    {23, "Expand Mask (pixel)"},
    {24, "Mask Maker"},
    {25, "Create Mask"},
    {26, "Vertex Count"},
    {27, "Make Keyframe"},
    {28, "Current Frame|Auto Keyframes"},
    {29, "Current Frame"},
    {30, "Auto Keyframes"},
    {31, "Start"},
    {32, "Stop"},
    {33, "Frame Step"},
    {34, "Make Mask"},
    {35, "Make Mask"},
    {36, "Make Mask"},
    {37, "Make Mask"},
    {38, "Make Mask"},
    {39, "Mortavine Mask already exists. Are you sure to overwrite Keyframe(s)?"},
    {40, "Mask Vertex Count was changed. Are you sure to delete existing Mortavine Masks?"},
    {41, "Making mask was aborted."},
    {42, "Making mask was aborted."},
    {43, "Making Keyframes may take long time. To abort making Keyframes, please push a key or a mouse button while creating Keyframes."},
    {44, "The \"Stop\" frame is earlier then the \"Start\" frame."},
    {45, "Mortavine Masks were created."},
    {46, "Language"},
    {47, "English|Japanese"},
};

// Unlike the English table, this one is sparse: ids 0 to 8, 38, 46 and 47 have no entry, so a
// lookup has to search by id rather than index by position. The final {-1, ""} entry marks the end
// and must stay last. LookupJapanese is also handed the English table, which is where the missing
// ids get their text. Ids 34 to 37 are stored in English here, so they show English even when
// Japanese is chosen.
const TableString JapaneseStringTable[] = {
    {9, "\216\350\226@"},  // 手法
    {10, "\203A\203\213\203t\203@\217C\220\263|\203}\203X\203N\220\266\220\254"},  // アルファ修正|マスク生成
    {11, "\225\\\216\246"},  // 表示
    {12, "\223\374\227\315|\203}\203b\203g|\215\207\220\254\214\213\211\312"},  // 入力|マット|合成結果
    {13, "\225\\\216\246"},  // 表示
    {14, "\203}\203X\203N\203v\203\214\203r\203\205\201[|\223\374\227\315"},  // マスクプレビュー|入力
    {15, "\203A\203\213\203t\203@\217C\220\263"},  // アルファ修正
    {16, "\203}\203b\203e\203B\203\223\203O"},  // マッティング
    {17, "RGB|\203A\203\213\203t\203@"},  // RGB|アルファ
    {18, "\203L\201[\203J\203\211\201["},  // キーカラー
    {19, "\203u\203\215\203b\203N\203T\203C\203Y (pixel)"},  // ブロックサイズ (pixel)
    {20, "\203L\201[\203C\203\223\203O\213\253\212E\222l"},  // キーイング境界値
    {21, "\224w\214i\227\314\210\346"},  // 背景領域
    {22, "\221\316\217\333\203I\203u\203W\203F\203N\203g\220\224"},  // 対象オブジェクト数
    {23, "\203}\203X\203N\212g\222\243 (pixel)"},  // マスク拡張 (pixel)
    {24, "\203}\203X\203N\220\266\220\254"},  // マスク生成
    {25, "\203}\203X\203N\220\266\220\254"},  // マスク生成
    {26, "\222\270\223_\220\224"},  // 頂点数
    {27, "\203L\201[\203t\203\214\201[\203\200"},  // キーフレーム
    {28, "\214\273\215\335\202\314\203t\203\214\201[\203\200|\216\251\223\256\203L\201[\203t\203\214\201[\203\200"},  // 現在のフレーム|自動キーフレーム
    {29, "\214\273\215\335\202\314\203t\203\214\201[\203\200"},  // 現在のフレーム
    {30, "\216\251\223\256\203L\201[\203t\203\214\201[\203\200"},  // 自動キーフレーム
    {31, "\212J\216n"},  // 開始
    {32, "\217I\227\271"},  // 終了
    {33, "\203L\201[\203t\203\214\201[\203\200\212\324\212u"},  // キーフレーム間隔
    {34, "Make Mask"},
    {35, "Make Mask"},
    {36, "Make Mask"},
    {37, "Make Mask"},
    {39, "Mortavine Mask\202\315\212\371\202\311\221\266\215\335\202\265\202\334\202\267\201B\203L\201[\203t\203\214\201[\203\200\202\360\217\343\217\221\202\253\202\265\202\334\202\267\202\251\201H"},  // Mortavine Maskは既に存在します。キーフレームを上書きしますか？
    {40, "Mask\222\270\223_\220\224\202\252\225\317\215X\202\263\202\352\202\334\202\265\202\275\201B\212\371\221\266Mortavine Mask\202\360\215\355\217\234\202\265\202\304\221\261\215s\202\265\202\334\202\267\202\251\201H"},  // Mask頂点数が変更されました。既存Mortavine Maskを削除して続行しますか？
    {41, "Mask\215\354\220\254\202\360\222\206\216~\202\265\202\334\202\265\202\275"},  // Mask作成を中止しました
    {42, "Mask\215\354\220\254\202\360\222\206\216~\202\265\202\334\202\265\202\275\201B"},  // Mask作成を中止しました。
    {43, "\225\241\220\224\203L\201[\203t\203\214\201[\203\200\202\314\215\354\220\254\202\311\202\315\216\236\212\324\202\252\202\251\202\251\202\350\202\334\202\267\201B\203L\201[\203t\203\214\201[\203\200\215\354\220\254\222\206\202\311\203L\201[\203{\201[\203h\202\314\203L\201[\202\251\203}\203E\203X\203{\203^\203\223\202\360\211\237\202\267\202\306\215\354\220\254\202\360\222\206\216~\202\265\202\334\202\267\201B"},  // 複数キーフレームの作成には時間がかかります。キーフレーム作成中にキーボードのキーかマウスボタンを押すと作成を中止します。
    {44, "\201u\217I\227\271\201v\203t\203\214\201[\203\200\202\360\201u\212J\216n\201v\210\310\217\343\202\314\222l\202\311\220\335\222\350\202\265\202\304\202\255\202\276\202\263\202\242\201B"},  // 「終了」フレームを「開始」以上の値に設定してください。
    {45, "Mortavine Mask\202\360\215\354\220\254\202\265\202\334\202\265\202\275\201B"},  // Mortavine Maskを作成しました。
    {-1, ""},
};

// Counts the entries of the English table, not its ids. Adding or removing a text without changing
// kStringCount fails to compile, but a skipped or repeated id with the same count still passes.
static_assert(sizeof(EnglishStringTable) / sizeof(TableString) == kStringCount);

// Ignores the chosen language and always passes the English table alone.
const char* GetString(int32_t id) { return LookupEnglish(EnglishStringTable, id); }

// Only the value 2 selects Japanese, and every other value falls back to English, including 0 and
// out-of-range numbers. Host popup values count from 1, so with the choices "English|Japanese",
// picking the second item gives 2.
const char* GetLocalizedString(int32_t id, int32_t language) {
    // An id with no Japanese entry, such as 46, still comes back in English rather than as an
    // empty text.
    return language == 2 ? LookupJapanese(JapaneseStringTable, EnglishStringTable, id) : GetString(id);
}
}  // namespace qn_mortavine
