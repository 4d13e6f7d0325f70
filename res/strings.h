// The program's string table and the fixed texts its dialogs show.
#ifndef TRELLON_RES_STRINGS_H_
#define TRELLON_RES_STRINGS_H_

namespace trellon {

// String 101: the system-menu entry of the about box.
inline constexpr char kAboutMenuText[] = "Trellon 정보(&A)...";
inline constexpr char kFolderChooserTitle[] = "폴더를 선택하세요.";
inline constexpr char kNotAVideoFileText[] = "AVI or WMV 파일이 아닙니다.";
inline constexpr char kConsoleOpenFailedText[] = "Failed to create the console";
inline constexpr char kConsoleCloseFailedText[] = "Failed to free the console";
// The settings key the application declares (nothing reads or writes settings under it).
inline constexpr char kSettingsKey[] = "로컬 응용 프로그램 마법사에서 생성된 응용 프로그램";

}  // namespace trellon

#endif  // TRELLON_RES_STRINGS_H_
