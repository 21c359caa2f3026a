/*
 * The wire between emuload and its ATmega328P firmware: one header for both
 * ends, in C, so the firmware (avr-gcc) and the host (C++) share every byte
 * value.
 *
 * The firmware puts the parallel port's 12 lines on its pins and carries a
 * stream of writes, holds and marks that the host sends over the UART
 * (8 data bits, no parity, 1 stop bit; 1,000,000, 500,000 or 250,000 baud,
 * each exact at 16 MHz with U2X). No flow control is wired to the MCU.
 *
 * Host to firmware
 * ----------------
 * EW_SYNC (0xFF) is never part of a command: wherever it comes, the
 * firmware drops every byte and operation it still holds, and the lines
 * stay as the last write left them. Any 0xFE or 0xFF inside a command is
 * sent as EW_ESCAPE followed by the byte XOR EW_ESCAPE_FLIP, so a stream
 * never holds a bare 0xFF.
 *
 * The handshake: EW_SYNC, then EW_QUERY_1..3. Until it has seen them, after
 * a reset or a sync, the firmware moves no line, whatever else comes (a
 * modem manager's AT commands). The firmware answers with its hello (below),
 * and from then on takes commands:
 *
 *   0x00-0x0F       control write: the control register's bits 0-3
 *   EW_DATA v       data write: v on D0-D7
 *   EW_HOLD lo hi   hold the lines as they are for lo + 256 hi ms (1-65535),
 *                   counted from the write before to the write after on the
 *                   firmware's timer
 *   EW_MARK id      answer EW_REACHED id once every write before it is on
 *                   the lines
 *   EW_DEFINE n op... a template of n (1-EW_TEMPLATE_MAX) operations, each a
 *                   control write 0x00-0x0F, EW_DATA (a data write whose value
 *                   each play gives: a slot, numbered from 0 in order) or
 *                   EW_HOLD lo hi; it carries out nothing
 *   0x80-0xFF       play: the template once, with a mask in bits 0-6: slot
 *                   k < 7 takes a new value (following the command, in slot
 *                   order) where bit k is set and keeps the value of the last
 *                   play where it is clear; slots from 7 on always take a new
 *                   value. The first play after a definition sets every slot.
 *
 * Writes come on the lines in the stream's order, none less than
 * EW_GAP_CYCLES after the one before. Anything else (an unknown command, a
 * template too long, a play without a template, a mark inside a template)
 * is a fault.
 *
 * Firmware to host
 * ----------------
 *   EW_HELLO_1..3 proto major minor units   the hello: at power-up and reset
 *                   (unasked), and as the handshake's answer; the receive
 *                   buffer holds units * EW_CREDIT_BYTES bytes
 *   EW_CREDIT       EW_CREDIT_BYTES more bytes of the stream (as sent, escapes
 *                   counted) have left the buffer
 *   EW_REACHED id   a mark's answer
 *   EW_FAULT code   the firmware stopped: it carries out nothing more until a
 *                   sync
 *
 * Credits: after the hello's answer the host may have units *
 * EW_CREDIT_BYTES bytes on their way, and each EW_CREDIT allows that many
 * more; it never sends beyond, so no byte is lost. Bytes the firmware sends
 * before its hello (a credit of a run that was killed) are passed over.
 *
 * A pass's 21-write store sequence is one template: a store is a play of
 * one byte and its two values (the data byte and the address's low byte),
 * 3 bytes on the wire for its 21 writes.
 */
#ifndef EMULOAD_WIRE_H
#define EMULOAD_WIRE_H

/* The protocol's version: the handshake refuses a firmware of another. */
#ifndef EW_PROTOCOL_VERSION
#define EW_PROTOCOL_VERSION 1
#endif
/* The firmware's version, told in its hello. */
#define EW_FIRMWARE_MAJOR 1
#define EW_FIRMWARE_MINOR 0

#define EW_SYNC 0xFF
#define EW_ESCAPE 0xFE
#define EW_ESCAPE_FLIP 0x20

/* The handshake's query, and the firmware's hello. Neither holds a byte
   that an Arduino bootloader (STK500) takes as a command: everything but
   the sync is above 0x7F. They differ, so a line that echoes is no firmware. */
#define EW_QUERY_1 0xF1
#define EW_QUERY_2 0xA5
#define EW_QUERY_3 0xC3
#define EW_HELLO_1 0xF1
#define EW_HELLO_2 0x5A
#define EW_HELLO_3 0x3C
#define EW_HELLO_SIZE 7

#define EW_CONTROL_MASK 0x0F
#define EW_DATA 0x10
#define EW_HOLD 0x11
#define EW_MARK 0x12
#define EW_DEFINE 0x13
#define EW_PLAY 0x80
#define EW_PLAY_MASK 0x7F
#define EW_PLAY_MASKED_SLOTS 7

#define EW_CREDIT 0xC0
#define EW_REACHED 0xD0
#define EW_FAULT 0xE0

/* The faults. */
#define EW_FAULT_OVERRUN 1 /* a byte came before the one before was read */
#define EW_FAULT_OVERFLOW                                                    \
  2                        /* more bytes came than the credits allow (this   \
                             firmware's buffer holds more than it grants,    \
                             and it does not look: a host beyond its credits \
                             overwrites what it has not read) */
#define EW_FAULT_COMMAND 3 /* a byte that is no command where one was due */
#define EW_FAULT_FRAME 4   /* a byte with a framing error (another baud rate) */

/* The longest template. */
#define EW_TEMPLATE_MAX 48
/* The unit of credit, and the receive buffer in units. */
#define EW_CREDIT_BYTES 64
#define EW_BUFFER_UNITS 15

/* The MCU's clock, the shortest time from one write to the next (1 us),
   and a millisecond, in its cycles. */
#define EW_CPU_HZ 16000000UL
#define EW_GAP_CYCLES 16
#define EW_MS_CYCLES 16000UL

/* The baud rates, each exact at 16 MHz: UBRR0 = EW_CPU_HZ / (8 * baud) - 1. */
#define EW_BAUD_DEFAULT 1000000UL
#define EW_BAUD_MIDDLE 500000UL
#define EW_BAUD_LOW 250000UL

/*
 * The pins (Arduino Uno, classic Nano, 5 V Pro Mini):
 *   D0-D1 of the data lines on PB0-PB1 (Arduino D8, D9),
 *   D2-D7 on PD2-PD7 (Arduino D2-D7),
 *   the control register's bits 0-3 on PC0-PC3 (Arduino A0-A3), at the
 *   levels that a PC's parallel port gives its connector: bits 0, 1 and 3
 *   inverted.
 * A data write is two stores back to back (PORTD, then PORTB); a control
 * write is one store to PORTC.
 */
#define EW_DATA_PORTD_BITS 0xFC
#define EW_DATA_PORTB_BITS 0x03
#define EW_CONTROL_PORTC_BITS 0x0F
#define EW_CONTROL_INVERTED 0x0B

#endif
