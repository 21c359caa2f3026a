/*
 * emuload's firmware for an ATmega328P at 16 MHz (Arduino Uno R3, classic
 * Nano, 5 V Pro Mini): the parallel port's 12 lines on its pins, driven by
 * the stream that emuload_wire.h describes.
 */
#include <avr/interrupt.h>
#include <avr/io.h>
#include <setjmp.h>
#include <stdint.h>

#include "emuload_wire.h"

/* What the unused bits of each port hold: RXD's pull-up and TXD high on
   PORTD, nothing on PB2-PB5 (PB5 is the LED the bootloader blinks). */
#define PORTD_FIXED 0x03
#define PORTB_FIXED 0x00

/* The receive buffer (a power of two, holding one byte less: more than the
   credits that the hello grants) and the transmit buffer. */
#define RX_SIZE 1024
#if RX_SIZE <= EW_CREDIT_BYTES * EW_BUFFER_UNITS
#error "the receive buffer must hold more than the credits it grants"
#endif
#define RX_MASK (RX_SIZE - 1)
#define TX_SIZE 32
#define TX_MASK (TX_SIZE - 1)

/* A hold leaves this many cycles of its last millisecond unused for other
   work (taking the next play from the buffer), so it ends on time. */
#define HOLD_SLACK_CYCLES 4000
/* The cycles of a play's path from the store before a hold to the timer's
   read, and from the compare flag to the store after it (measured in
   simavr: the tests hold every hold to its least). */
#define HOLD_PATH_CYCLES 73
/* Before a host has passed the handshake, how long the firmware listens at
   one baud rate before it tries the next, and at the first. */
#define FIRST_RATE_MS 1000
#define RATE_DWELL_MS 150
/* How long the handshake's bytes may be apart. */
#define QUERY_GAP_MS 5

static volatile uint8_t rx[RX_SIZE];
static volatile uint16_t rx_head;
static volatile uint16_t rx_tail;
/* The place of the last sync in the buffer, and whether one came. */
static volatile uint16_t sync_at;
static volatile uint8_t sync_pending;
/* Faults that the receive interrupt found. */
static volatile uint8_t rx_fault;

static volatile uint8_t tx[TX_SIZE];
static volatile uint8_t tx_head;
static volatile uint8_t tx_tail;

static jmp_buf restart;

/* The template, twice: the play under way and the next one, taken from
   the buffer during a hold. Each copy holds every operation as three bytes
   (its kind and its port images: PORTD's and PORTB's for a data write,
   PORTC's for a control write, the milliseconds of a hold) and ends with
   OP_END, so a play reads nothing else. */
enum { OP_DATA, OP_CONTROL, OP_HOLD, OP_END };
#define OP_SIZE 3
#define TEMPLATE_BYTES (EW_TEMPLATE_MAX * OP_SIZE + 1)
static uint8_t template_ops[2][TEMPLATE_BYTES];
static uint8_t* cur = template_ops[0];
static uint8_t* nxt = template_ops[1];
static uint8_t template_len;
/* The offset in a copy of each data write's images, by slot. */
static uint8_t slot_offsets[EW_TEMPLATE_MAX];
static uint8_t template_slots;
static uint8_t template_set;
/* Whether the first play after the definition is still to come. */
static uint8_t template_fresh;
static uint8_t prefetched;

/* The bytes taken from the buffer since the last credit. */
static uint8_t consumed;
/* TCNT1 at the last write outside a play. */
static uint16_t last_store;

static const uint8_t baud_ubrr[] = {
    (uint8_t)(EW_CPU_HZ / (8 * EW_BAUD_DEFAULT) - 1),
    (uint8_t)(EW_CPU_HZ / (8 * EW_BAUD_MIDDLE) - 1),
    (uint8_t)(EW_CPU_HZ / (8 * EW_BAUD_LOW) - 1),
};
static uint8_t baud_index;

ISR(USART_RX_vect) {
  /* Every byte ready is taken, so none waits behind another. The buffer
     is not checked for room: it holds more than the credits that the host
     keeps to. Kept short: it runs for each byte of a pass. */
  uint8_t status;
  while ((status = UCSR0A) & _BV(RXC0)) {
    uint8_t c = UDR0;
    if (status & (_BV(FE0) | _BV(DOR0))) {
      rx_fault = (status & _BV(FE0)) ? EW_FAULT_FRAME : EW_FAULT_OVERRUN;
      continue;
    }
    uint16_t head = rx_head;
    if (c == EW_SYNC) {
      sync_at = head;
      sync_pending = 1;
      rx_fault = 0;
      continue;
    }
    rx[head] = c;
    rx_head = (head + 1) & RX_MASK;
  }
}

ISR(USART_UDRE_vect) {
  if (tx_head == tx_tail) {
    UCSR0B &= (uint8_t)~_BV(UDRIE0);
    return;
  }
  UDR0 = tx[tx_tail];
  tx_tail = (tx_tail + 1) & TX_MASK;
}

static void send(uint8_t c) {
  uint8_t next = (tx_head + 1) & TX_MASK;
  while (next == tx_tail) {
  }
  tx[tx_head] = c;
  tx_head = next;
  UCSR0B |= _BV(UDRIE0);
}

static void send_hello(void) {
  send(EW_HELLO_1);
  send(EW_HELLO_2);
  send(EW_HELLO_3);
  send(EW_PROTOCOL_VERSION);
  send(EW_FIRMWARE_MAJOR);
  send(EW_FIRMWARE_MINOR);
  send(EW_BUFFER_UNITS);
}

static void set_baud(uint8_t index) {
  baud_index = index;
  while (tx_head != tx_tail) {
  }
  UCSR0B = 0;
  UCSR0A = _BV(U2X0);
  UBRR0 = baud_ubrr[index];
  UCSR0C = _BV(UCSZ01) | _BV(UCSZ00);
  UCSR0B = _BV(RXEN0) | _BV(TXEN0) | _BV(RXCIE0);
}

static uint16_t rx_head_now(void) {
  cli();
  uint16_t head = rx_head;
  sei();
  return head;
}

/* A sync or a fault ends what is under way: back to the handshake. */
static void check_line(void) {
  if (sync_pending || rx_fault) {
    longjmp(restart, 1);
  }
}

static void write_control(uint8_t image) {
  while ((uint16_t)(TCNT1 - last_store) < EW_GAP_CYCLES) {
  }
  PORTC = image;
  last_store = TCNT1;
}

static void write_data(uint8_t d, uint8_t b) {
  while ((uint16_t)(TCNT1 - last_store) < EW_GAP_CYCLES) {
  }
  cli();
  PORTD = d;
  PORTB = b;
  sei();
  last_store = TCNT1;
}

static uint8_t control_image(uint8_t value) { return (uint8_t)((value ^ EW_CONTROL_INVERTED) & EW_CONTROL_PORTC_BITS); }

static uint8_t portd_image(uint8_t value) { return (uint8_t)((value & EW_DATA_PORTD_BITS) | PORTD_FIXED); }

static uint8_t portb_image(uint8_t value) { return (uint8_t)((value & EW_DATA_PORTB_BITS) | PORTB_FIXED); }

/* The next byte of the buffer as it was sent, waiting for it. */
static uint8_t take_raw(void) {
  uint16_t tail = rx_tail;
  while (tail == rx_head_now()) {
    check_line();
  }
  uint8_t c = rx[tail];
  /* Only this side reads the tail: no interrupt needs it whole. */
  rx_tail = (tail + 1) & RX_MASK;
  if (++consumed == EW_CREDIT_BYTES) {
    consumed = 0;
    send(EW_CREDIT);
  }
  return c;
}

/* The next byte of the stream, its escape undone. */
static uint8_t take(void) {
  uint8_t c = take_raw();
  if (c == EW_ESCAPE) {
    c = take_raw() ^ EW_ESCAPE_FLIP;
  }
  return c;
}

static void fault(uint8_t code) {
  send(EW_FAULT);
  send(code);
  /* Nothing more is carried out until a sync. */
  for (;;) {
    if (sync_pending) {
      longjmp(restart, 1);
    }
  }
}

/* Reads a play's values into `ops` (the template's copy for it), keeping
   the last play's where the mask says so. */
static void read_play(uint8_t mask, uint8_t* ops) {
  if (!template_set) {
    fault(EW_FAULT_COMMAND);
  }
  if (template_fresh) {
    mask = EW_PLAY_MASK;
    template_fresh = 0;
  }
  const uint8_t copy = ops != cur;
  /* Where nothing is copied, the slots after the mask's last new value keep
     theirs: a pass's play ends after its second value. */
  const uint8_t all_masked = template_slots <= EW_PLAY_MASKED_SLOTS;
  for (uint8_t slot = 0; slot < template_slots; ++slot) {
    if (mask == 0 && !copy && all_masked) {
      break;
    }
    uint8_t i = slot_offsets[slot];
    if (slot >= EW_PLAY_MASKED_SLOTS || (mask & 1)) {
      uint8_t value = take();
      ops[i] = portd_image(value);
      ops[i + 1] = portb_image(value);
    } else if (copy) {
      ops[i] = cur[i];
      ops[i + 1] = cur[i + 1];
    }
    mask >>= 1;
  }
}

/* The bytes that the command at the buffer's tail takes, when it is a play
   that has come whole; else 0. */
static uint16_t whole_play_at_tail(void) {
  uint16_t head = rx_head_now();
  uint16_t at = rx_tail;
  if (at == head) {
    return 0;
  }
  uint8_t command = rx[at];
  uint16_t size = 1;
  if (command == EW_ESCAPE) {
    at = (at + 1) & RX_MASK;
    if (at == head) {
      return 0;
    }
    command = rx[at] ^ EW_ESCAPE_FLIP;
    size = 2;
  }
  if (!(command & EW_PLAY)) {
    return 0;
  }
  uint8_t values = 0;
  for (uint8_t slot = 0; slot < template_slots; ++slot) {
    if (slot >= EW_PLAY_MASKED_SLOTS || (command & (1u << slot))) {
      ++values;
    }
  }
  at = (at + 1) & RX_MASK;
  while (values != 0) {
    if (at == head) {
      return 0;
    }
    if (rx[at] != EW_ESCAPE) {
      --values;
    }
    at = (at + 1) & RX_MASK;
    ++size;
  }
  return size;
}

/* During a hold: takes the next play from the buffer when it has come whole. */
static void prefetch(void) {
  if (prefetched || sync_pending || !template_set || template_fresh || whole_play_at_tail() == 0) {
    return;
  }
  uint8_t command = take();
  read_play(command & EW_PLAY_MASK, nxt);
  prefetched = 1;
}

/* Holds until shortly before the end of `ms` milliseconds from now, doing
   other work meanwhile, and sets the timer's compare flag to come at the
   end less `early` cycles: the caller waits for the flag and writes. */
static void hold_until_flag(uint16_t ms, uint16_t early, uint8_t in_play) {
  uint16_t base = TCNT1;
  for (;;) {
    while ((uint16_t)(TCNT1 - base) < EW_MS_CYCLES - HOLD_SLACK_CYCLES) {
      /* A play is never left half done (a strobe held active): a sync
         waits for its end. */
      if (!in_play) {
        check_line();
      }
      prefetch();
    }
    if (--ms == 0) {
      break;
    }
    while ((uint16_t)(TCNT1 - base) < EW_MS_CYCLES) {
    }
    base += EW_MS_CYCLES;
  }
  OCR1A = base + (uint16_t)(EW_MS_CYCLES - early);
  TIFR1 = _BV(OCF1A);
}

static inline void wait_flag(void) {
  while (!(TIFR1 & _BV(OCF1A))) {
  }
}

/* Carries out the template's writes from `p` on, up to its next hold or
   its end, whose kind it gives with the hold's bytes. Written out by hand so
   that each path is known to the cycle: from one write's (last) store to
   the next write's first, 16 cycles whatever the kinds, the shortest gap
   that EW_GAP_CYCLES allows (13 to a data write and 12 to a control write
   after a data write, 12 and 11 after a control write and its nop, and the
   padding). */
#define PAD_3 "rjmp .+0\n\tnop\n\t"
#define PAD_4 "rjmp .+0\n\trjmp .+0\n\t"
static const uint8_t* run_writes(const uint8_t* p, uint8_t* kind, uint16_t* hold_ms) {
  uint8_t k;
  uint8_t a;
  uint8_t b;
  __asm__ volatile(
      "1: ld %[k], Z+\n\t"
      "ld %[a], Z+\n\t"
      "ld %[b], Z+\n\t"
      "cpi %[k], %[control]\n\t"
      "breq 3f\n\t"
      "brsh 4f\n\t" PAD_3
      "cli\n\t"
      "out %[portd], %[a]\n\t"
      "out %[portb], %[b]\n\t"
      "sei\n\t"
      "rjmp 1b\n\t"
      "3:\n\t" PAD_4
      "out %[portc], %[a]\n\t"
      "nop\n\t"
      "rjmp 1b\n\t"
      "4:\n\t"
      : [k] "=&d"(k), [a] "=&r"(a), [b] "=&r"(b), "+z"(p)
      : [control] "M"(OP_CONTROL), [portd] "I"(_SFR_IO_ADDR(PORTD)), [portb] "I"(_SFR_IO_ADDR(PORTB)),
        [portc] "I"(_SFR_IO_ADDR(PORTC))
      : "memory");
  *kind = k;
  *hold_ms = (uint16_t)(a | (b << 8));
  return p;
}

/* Plays the template, and the next plays as long as each has been taken
   during a hold of the one before. A hold is counted from the store before
   it to the store after it, the paths around it subtracted. */
static void play(void) {
  const uint8_t* p = cur;
  for (;;) {
    uint8_t kind;
    uint16_t ms;
    p = run_writes(p, &kind, &ms);
    if (kind == OP_HOLD) {
      hold_until_flag(ms, HOLD_PATH_CYCLES, 1);
      wait_flag();
      continue;
    }
    if (!prefetched || sync_pending) {
      break;
    }
    uint8_t* swap = cur;
    cur = nxt;
    nxt = swap;
    prefetched = 0;
    p = cur;
  }
  last_store = TCNT1;
}

static void define(void) {
  uint8_t n = take();
  if (n == 0 || n > EW_TEMPLATE_MAX) {
    fault(EW_FAULT_COMMAND);
  }
  template_set = 0;
  template_slots = 0;
  for (uint8_t i = 0; i < n; ++i) {
    uint8_t c = take();
    uint8_t o[OP_SIZE] = {OP_CONTROL, 0, 0};
    if (c <= EW_CONTROL_MASK) {
      o[1] = control_image(c);
    } else if (c == EW_DATA) {
      o[0] = OP_DATA;
      slot_offsets[template_slots++] = (uint8_t)(i * OP_SIZE + 1);
    } else if (c == EW_HOLD) {
      o[0] = OP_HOLD;
      o[1] = take();
      o[2] = take();
      if (o[1] == 0 && o[2] == 0) {
        fault(EW_FAULT_COMMAND);
      }
    } else {
      fault(EW_FAULT_COMMAND);
    }
    for (uint8_t k = 0; k < OP_SIZE; ++k) {
      cur[i * OP_SIZE + k] = o[k];
      nxt[i * OP_SIZE + k] = o[k];
    }
  }
  cur[n * OP_SIZE] = OP_END;
  nxt[n * OP_SIZE] = OP_END;
  template_len = n;
  template_set = 1;
  template_fresh = 1;
  prefetched = 0;
}

static void run_stream(void) {
  for (;;) {
    uint8_t c = take();
    if (c & EW_PLAY) {
      read_play(c & EW_PLAY_MASK, cur);
      play();
    } else if (c <= EW_CONTROL_MASK) {
      write_control(control_image(c));
    } else if (c == EW_DATA) {
      uint8_t v = take();
      write_data(portd_image(v), portb_image(v));
    } else if (c == EW_HOLD) {
      uint8_t lo = take();
      uint8_t hi = take();
      if (lo == 0 && hi == 0) {
        fault(EW_FAULT_COMMAND);
      }
      hold_until_flag((uint16_t)(lo | (hi << 8)), 0, 0);
      wait_flag();
      last_store = TCNT1 - EW_GAP_CYCLES;
    } else if (c == EW_MARK) {
      uint8_t id = take();
      send(EW_REACHED);
      send(id);
    } else if (c == EW_DEFINE) {
      define();
    } else {
      fault(EW_FAULT_COMMAND);
    }
  }
}

/* Milliseconds of TCNT1 since `*base`, moving `*base` on by whole ones. */
static uint8_t ms_passed(uint16_t* base) {
  if ((uint16_t)(TCNT1 - *base) >= EW_MS_CYCLES) {
    *base += EW_MS_CYCLES;
    return 1;
  }
  return 0;
}

/* The next byte within QUERY_GAP_MS, or -1. */
static int16_t take_soon(void) {
  uint16_t base = TCNT1;
  uint8_t ms = 0;
  while (rx_tail == rx_head_now()) {
    ms += ms_passed(&base);
    if (ms >= QUERY_GAP_MS || rx_fault) {
      return -1;
    }
  }
  uint8_t c = rx[rx_tail];
  cli();
  rx_tail = (rx_tail + 1) & RX_MASK;
  sei();
  return c;
}

/* Waits for the handshake, trying each baud rate in turn while none comes;
   moves no line meanwhile. */
static void await_handshake(uint16_t first_dwell_ms) {
  uint16_t base = TCNT1;
  uint16_t dwell = first_dwell_ms;
  uint16_t ms = 0;
  for (;;) {
    if (sync_pending) {
      cli();
      rx_tail = sync_at;
      sync_pending = 0;
      rx_fault = 0;
      sei();
      if (take_soon() == EW_QUERY_1 && take_soon() == EW_QUERY_2 && take_soon() == EW_QUERY_3 && !sync_pending) {
        consumed = 0;
        send_hello();
        return;
      }
      base = TCNT1;
      ms = 0;
      continue;
    }
    /* Anything else is passed over. */
    cli();
    rx_tail = rx_head;
    rx_fault = 0;
    sei();
    ms += ms_passed(&base);
    if (ms >= dwell) {
      set_baud((uint8_t)((baud_index + 1) % sizeof baud_ubrr));
      dwell = RATE_DWELL_MS;
      ms = 0;
    }
  }
}

int main(void) {
  /* The opening's rest levels: read mode, the strobes high, the data low;
     each port's levels are set before its pins turn outputs. */
  PORTC = control_image(0x05);
  DDRC = EW_CONTROL_PORTC_BITS;
  PORTD = portd_image(0);
  DDRD = EW_DATA_PORTD_BITS;
  PORTB = portb_image(0);
  DDRB = EW_DATA_PORTB_BITS;
  TCCR1A = 0;
  TCCR1B = _BV(CS10);
  last_store = TCNT1;
  set_baud(0);
  sei();
  send_hello();
  uint16_t first_dwell = FIRST_RATE_MS;
  if (setjmp(restart) != 0) {
    uint8_t code = rx_fault;
    if (code != 0 && !sync_pending) {
      send(EW_FAULT);
      send(code);
    }
    first_dwell = FIRST_RATE_MS;
  }
  template_set = 0;
  prefetched = 0;
  await_handshake(first_dwell);
  run_stream();
}
