// What the drop program says, in English and in Japanese. Lines are broken by hand to fit a
// console's 80 columns with the two blanks of indent every sentence on a log gets (a Japanese
// character takes two columns); \1 and \2 stand for the values said with the sentence.
#pragma once

namespace drop {

struct Sentence {
    const wchar_t* english;
    const wchar_t* japanese;
};

// Also what a program started from inside the zip, which Windows unpacks alone, is told.
inline constexpr Sentence no_program = {
    L"zurvodat.exe is not beside this program: unpack the whole zip into a\n"
    L"folder, and keep zurvodat-drop.exe beside zurvodat.exe as the zip has them.",
    L"このプログラムと同じフォルダーに zurvodat.exe がありません。zip の中身を\n"
    L"すべてフォルダーに展開し、zurvodat-drop.exe と zurvodat.exe は zip に\n"
    L"入っていたとおり、同じフォルダーに置いてください。"};

inline constexpr Sentence usage = {
    L"Drag a log, such as the telk.dat uploaded from the device, onto this\n"
    L"program, zurvodat-drop.exe, in Explorer: its rows go into a file of the\n"
    L"same name ending in .csv, beside the log.",
    L"機器からアップロードしたログ（telk.dat など）を、エクスプローラーで\n"
    L"このプログラム（zurvodat-drop.exe）の上にドラッグ＆ドロップしてください。\n"
    L"ログと同じフォルダーに、同じ名前で拡張子が .csv のファイルができます。"};

inline constexpr Sentence missing = {
    L"This file is not there: it may have been moved, renamed or deleted.\n"
    L"Drop it again from where it is now.",
    L"このファイルが見つかりません。\n"
    L"移動したか、名前を変えたか、削除したのかもしれません。今ある場所から、\n"
    L"もう一度ドロップしてください。"};

inline constexpr Sentence held_open = {
    L"The log could not be read: check that no other program holds it open,\n"
    L"then drop it again.",
    L"ログを読めませんでした。ほかのプログラムが開いていないか確かめて、\n"
    L"もう一度ドロップしてください。"};

inline constexpr Sentence no_permission = {
    L"You have no permission to read this file: ask whoever manages the\n"
    L"computer or its folder to let you read it, then drop it again.",
    L"このファイルを読む権限がありません。PC やフォルダーの管理者に頼んで\n"
    L"読めるようにしてもらってから、もう一度ドロップしてください。"};

inline constexpr Sentence unreadable = {
    L"The log could not be read where it is: copy it into another folder, such\n"
    L"as Documents, and drop the copy.",
    L"ログを今の場所からは読めませんでした。「ドキュメント」など別のフォルダーに\n"
    L"コピーして、コピーしたほうをドロップしてください。"};

inline constexpr Sentence folder = {
    L"This is a folder: drop the log file itself.",
    L"これはフォルダーです。ログのファイルそのものをドロップしてください。"};

// \1: the log's name without its .csv.
inline constexpr Sentence named_csv = {
    L"The log's own name ends in .csv, so its rows can't go beside it under\n"
    L"that name. Rename the log (to \1.dat, say), then drop it again.",
    L"このログは名前が .csv で終わっているので、変換した CSV ファイルを\n"
    L"ログと同じ名前で同じフォルダーに作れません。\n"
    L"ログの名前を \1.dat などに変えてから、もう一度ドロップしてください。"};

// \1: the rows' file name.
inline constexpr Sentence already_there = {
    L"\1 is there already, so nothing was converted: nothing is\n"
    L"overwritten. Rename it or move it away, then drop the log again.",
    L"\1 がすでにあるので、変換しませんでした（上書きはしません）。\n"
    L"そのファイルの名前を変えるか別の場所へ移してから、もう一度\n"
    L"ドロップしてください。"};

// \1: the temporary folder.
inline constexpr Sentence no_work_folder = {
    L"No folder could be made in the temporary folder, \1.",
    L"一時フォルダー（\1）の中に作業用のフォルダーを作れませんでした。"};

inline constexpr Sentence not_started = {
    L"zurvodat.exe could not be started: unpack the zip again, and drop the\n"
    L"log on the zurvodat-drop.exe that comes with it.",
    L"zurvodat.exe を起動できませんでした。zip をもう一度展開して、同じ zip に\n"
    L"入っていた zurvodat-drop.exe にログをドロップしてください。"};

inline constexpr Sentence upload_again = {
    L"The log is cut off or damaged: upload it from the device again and drop\n"
    L"the new file.",
    L"ログが途中で切れているか、壊れています。機器からもう一度アップロードして、\n"
    L"届いたファイルをドロップしてください。"};

inline constexpr Sentence not_a_log = {
    L"This is not a log: drop the file uploaded from the device, such\n"
    L"as telk.dat.",
    L"このファイルは機器のログではありません。機器からアップロードした\n"
    L"ファイル（telk.dat など）をドロップしてください。"};

inline constexpr Sentence disk_full = {
    L"The disk of the temporary folder is full: make room, then drop the log\n"
    L"again.",
    L"一時フォルダーのあるディスクがいっぱいです。空きを作ってから、もう一度\n"
    L"ドロップしてください。"};

// \1: the rows' file name.
inline constexpr Sentence not_written = {
    L"\1 could not be written: check that the log's folder can be\n"
    L"written to.",
    L"\1 を保存できませんでした。ログのあるフォルダーに書き込めるか\n"
    L"確かめてください。"};

// \1: the rows' file name; \2: how many rows it holds.
inline constexpr Sentence converted = {L"Converted: \1, \2 rows", L"変換しました：\1（\2件）"};
inline constexpr Sentence converted_one = {L"Converted: \1, 1 row", L"変換しました：\1（1件）"};

inline constexpr Sentence press_a_key = {L"Press any key to close this window.",
                                         L"何かキーを押すと、このウィンドウを閉じます。"};

} // namespace drop
