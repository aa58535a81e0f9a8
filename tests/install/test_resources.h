/*
 * Gives the resource identifier IDR_TEST_BLOB as one shared constant.
 */
#pragma once
#define IDR_TEST_BLOB 301
