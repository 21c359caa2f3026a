// libftdi and libusb, for the files that drive the USB adapters.
#pragma once

// ftdi.h uses struct timeval, but on Windows leaves it to the includer.
#include <sys/time.h>
// Kept apart: ftdi.h comes after the header that defines timeval.
#include <ftdi.h>
#include <libusb.h>
