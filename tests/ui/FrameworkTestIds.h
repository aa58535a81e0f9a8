/*
 * Control and dialog ids for framework tests.
 */
#pragma once
#define IDD_TEST_DIALOG 300
#define IDC_TEST_BUTTON 301
