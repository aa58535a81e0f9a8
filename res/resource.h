#pragma once
// Resource ids of the installer executable.

#define IDI_INSTALLER 128       /* icon group: the program's icon, five images */
#define IDD_NEWINSTALL 201      /* the installer dialog's template */
#define IDR_PAYLOAD 228         /* type "BIN": the ZIP payload */
#define IDR_SKIN_BACKGROUND 205 /* type "PNG": the window's face, 509 x 260 */
#define IDR_SKIN_CLOSE 232      /* type "PNG": close button, 4 frames of 26 x 22 */
#define IDR_SKIN_INSTALL 234    /* type "PNG": install button, 4 frames of 122 x 37 */
/* The same pictures drawn at 1.5x and 2x (each length scaled and rounded). */
#define IDR_SKIN_BACKGROUND_150 305
#define IDR_SKIN_CLOSE_150 332
#define IDR_SKIN_INSTALL_150 334
#define IDR_SKIN_BACKGROUND_200 405
#define IDR_SKIN_CLOSE_200 432
#define IDR_SKIN_INSTALL_200 434

#define IDC_BTN_INSTALL 1000
#define IDC_BTN_CLOSE 1001
