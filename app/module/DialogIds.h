// Control ids of the module's dialogs, as resources/dialogs.rc gives them.
#pragma once

// STARTDLG.
constexpr int kIdDestination = 101;  // combo box with an edit field
constexpr int kIdBrowse = 102;
constexpr int kIdTextArea = 103;     // placeholder of the intro view and of the log
constexpr int kIdProgress = 104;
constexpr int kIdStartPicture = 105;
// LICENSEDLG.
constexpr int kIdLicenseArea = 101;
constexpr int kIdLicensePicture = 102;

constexpr char kStartDialogName[] = "STARTDLG";
constexpr char kLicenseDialogName[] = "LICENSEDLG";
