/* The host's side of the Bluetooth exchange, through the controller's USB device: HCI commands by control
   transfer, events by interrupt transfer and ACL data by bulk transfer, all little-endian on the wire.
   The steps run one after another, each waiting for the event or signal that ends the one before. */
#include "remote.h"

#include "ipc.h"

#define USB_CONTROL 0
#define USB_BULK 1
#define USB_INTERRUPT 2
#define ENDPOINT_EVENTS 0x81
#define ENDPOINT_ACL_IN 0x82
#define ENDPOINT_ACL_OUT 0x02

#define EVENT_INQUIRY_COMPLETE 0x01
#define EVENT_INQUIRY_RESULT 0x02
#define EVENT_CONNECTION_COMPLETE 0x03
#define EVENT_COMMAND_COMPLETE 0x0E
#define EVENT_COMMAND_STATUS 0x0F

#define HCI_RESET 0x0C03
#define HCI_WRITE_SCAN_ENABLE 0x0C1A
#define HCI_INQUIRY 0x0401
#define HCI_CREATE_CONNECTION 0x0405

#define L2CAP_SIGNALLING 0x0001
#define L2CAP_CONNECT_REQUEST 0x02
#define L2CAP_CONNECT_RESPONSE 0x03
#define L2CAP_CONFIGURE_REQUEST 0x04
#define L2CAP_CONFIGURE_RESPONSE 0x05
#define PSM_HID_CONTROL 0x11
#define PSM_HID_INTERRUPT 0x13
#define CID_CONTROL 0x40
#define CID_INTERRUPT 0x41

#define HID_OUTPUT 0xA2
#define HID_INPUT 0xA1
#define REPORT_LEDS 0x11
#define REPORT_MODE 0x12
#define REPORT_IR_ENABLE 0x13
#define REPORT_WRITE 0x16
#define REPORT_IR_ENABLE_2 0x1A
#define REPORT_BUTTONS_ACCEL_IR 0x33
#define MODE_CONTINUOUS 0x04
#define CAMERA_ON 0x04

/* The console's GPIO output word: bit 8 powers the sensor bar the camera sees. */
#define GPIO_OUTPUT 0xCD0000C0
#define GPIO_SENSOR_BAR 0x100

#define BUTTON_BITS 0x9F1F

static char device_path[32] __attribute__((aligned(32))) = "/dev/usb/oh1/57e/305";
static s32 device = -1;

/* The two reads stay in flight side by side; command and acl_write each serve one call at a time,
   which is waited for. */
static struct ipc_request event_read, acl_read, command, acl_write;
static u8 event_buffer[256] __attribute__((aligned(32)));
static u8 acl_in_buffer[1024] __attribute__((aligned(32)));
static u8 command_buffer[64] __attribute__((aligned(32)));
static u8 acl_out_buffer[128] __attribute__((aligned(32)));
/* Row 0 belongs to the event read and row 1 to the ACL read. Both are in flight together, so
   neither may overwrite the other's arguments. */
static u8 read_arguments[2][4] __attribute__((aligned(32)));
static u8 control_arguments[8] __attribute__((aligned(32)));
static u8 write_arguments[4] __attribute__((aligned(32)));

enum step {
  STEP_RESET,
  STEP_SCAN_ENABLE,
  STEP_INQUIRY,
  STEP_CONNECT,
  STEP_CHANNELS,
  STEP_CAMERA,
  STEP_STREAMING,
};
static enum step step;
/* A command is awaited by its opcode and an event by its code shifted left by 16, so the two
   cannot be confused: reset is 0x0C03, inquiry complete 0x10000. */
static u32 waiting;     /* the event or signal the current step waits for; 0 for none */
static u32 step_failed; /* an inquiry that found nothing is asked again */
static u8 remote_address[6];
static u16 handle;
/* Index 0 is the control channel and 1 the interrupt channel, as in configured. */
static u16 remote_cid[2];
static u32 configured[2]; /* bit 0: our request answered; bit 1: the remote's request answered */
static u8 signal_id = 1;

volatile u32 demo_remote_connected;
volatile u32 demo_remote_buttons;
volatile u32 demo_remote_pointer_visible;
volatile u32 demo_remote_pointer_x;
volatile u32 demo_remote_pointer_y;
volatile u32 demo_remote_reports;

static u16 le16(const u8* p) { return (u16)(p[0] | p[1] << 8); }
static void put16(u8* p, u16 v) {
  p[0] = (u8)v;
  p[1] = (u8)(v >> 8);
}

/* Queues a read and returns at once; the request's done flag tells when the answer has come. The
   length is stored big-endian, unlike the Bluetooth data: 1024 becomes 0x04, 0x00. */
static void arm_read(struct ipc_request* request, u32 endpoint, u8* buffer, u32 length, u32 which) {
  read_arguments[which][0] = (u8)endpoint;
  read_arguments[which][2] = (u8)(length >> 8);
  read_arguments[which][3] = (u8)length;
  ipc_vector(request, 0, &read_arguments[which][0], 1);
  ipc_vector(request, 1, &read_arguments[which][2], 2);
  ipc_vector(request, 2, buffer, length);
  ipc_ioctlv(request, device, endpoint == ENDPOINT_EVENTS ? USB_INTERRUPT : USB_BULK, 2, 1);
  ipc_submit(request);
}

/* Sends opcode, parameter length and parameters, at most 61 parameter bytes in the 64-byte buffer.
   It waits for the USB transfer only, so the buffers can be used again on return; the controller's
   own answer arrives later through event_read. */
static void hci(u16 opcode, const u8* parameters, u32 length) {
  put16(command_buffer, opcode);
  command_buffer[2] = (u8)length;
  for (u32 i = 0; i < length; ++i) command_buffer[3 + i] = parameters[i];
  const u32 size = 3 + length;
  /* The control transfer's setup: class request to the device, with the packet's length. */
  control_arguments[0] = 0x20;
  control_arguments[1] = 0;
  put16(&control_arguments[2], 0);
  put16(&control_arguments[4], 0);
  put16(&control_arguments[6], (u16)size);
  ipc_vector(&command, 0, &control_arguments[0], 1);
  ipc_vector(&command, 1, &control_arguments[1], 1);
  ipc_vector(&command, 2, &control_arguments[2], 2);
  ipc_vector(&command, 3, &control_arguments[4], 2);
  ipc_vector(&command, 4, &control_arguments[6], 2);
  /* The sixth input is a single zero byte, borrowed from the request field, which is zero too. */
  ipc_vector(&command, 5, &control_arguments[1], 1);
  ipc_vector(&command, 6, command_buffer, size);
  ipc_ioctlv(&command, device, USB_CONTROL, 6, 1);
  ipc_call(&command);
}

/* One ACL packet holding one whole L2CAP frame. */
static void l2cap(u16 channel, const u8* payload, u32 length) {
  /* The handle takes the low 12 bits; 0x2000 marks the packet as the start of a frame. */
  put16(acl_out_buffer, (u16)(handle | 0x2000));
  /* The ACL length also counts the 4-byte L2CAP header. An 8-byte payload gives 12 here, 8 in the
     next field and 16 bytes in the whole transfer. */
  put16(acl_out_buffer + 2, (u16)(length + 4));
  put16(acl_out_buffer + 4, (u16)length);
  put16(acl_out_buffer + 6, channel);
  for (u32 i = 0; i < length; ++i) acl_out_buffer[8 + i] = payload[i];
  const u32 size = length + 8;
  write_arguments[0] = ENDPOINT_ACL_OUT;
  write_arguments[2] = (u8)(size >> 8);
  write_arguments[3] = (u8)size;
  ipc_vector(&acl_write, 0, &write_arguments[0], 1);
  ipc_vector(&acl_write, 1, &write_arguments[2], 2);
  ipc_vector(&acl_write, 2, acl_out_buffer, size);
  ipc_ioctlv(&acl_write, device, USB_BULK, 2, 1);
  ipc_call(&acl_write);
}

/* Wraps data in a signalling header with a fresh identifier. The frame has room for 12 bytes of
   data. Answers to the remote's requests do not come through here, because they must repeat the
   remote's identifier. */
static void signal(u8 code, const u8* data, u32 length) {
  u8 frame[16];
  frame[0] = code;
  frame[1] = signal_id++;
  put16(frame + 2, (u16)length);
  for (u32 i = 0; i < length; ++i) frame[4 + i] = data[i];
  l2cap(L2CAP_SIGNALLING, frame, 4 + length);
}

/* cid names our end of the channel. The remote repeats it in its response, which is how
   take_signal tells the two channels apart. */
static void connect_channel(u16 psm, u16 cid) {
  u8 data[4];
  put16(data, psm);
  put16(data + 2, cid);
  signal(L2CAP_CONNECT_REQUEST, data, 4);
}

/* Goes out on the interrupt channel, so remote_cid[1] must have been learned first. A report may
   be at most 23 bytes long. */
static void output_report(const u8* report, u32 length) {
  u8 frame[24];
  frame[0] = HID_OUTPUT;
  for (u32 i = 0; i < length; ++i) frame[1 + i] = report[i];
  l2cap(remote_cid[1], frame, 1 + length);
}

static void camera_write(u32 address, u8 value) {
  /* The report has a fixed size: the address goes high byte first, then the count of data bytes,
     and the bytes after value stay zero. */
  u8 report[22] = {REPORT_WRITE, 0x04, (u8)(address >> 16), (u8)(address >> 8), (u8)address, 1, value};
  output_report(report, 22);
}

static void turn_on_camera(void) {
  const u8 leds[2] = {REPORT_LEDS, 0x10};
  output_report(leds, 2);
  const u8 enable[2] = {REPORT_IR_ENABLE, CAMERA_ON};
  output_report(enable, 2);
  const u8 enable2[2] = {REPORT_IR_ENABLE_2, CAMERA_ON};
  output_report(enable2, 2);
  camera_write(0xB00030, 0x08); /* camera on */
  camera_write(0xB00033, 0x03); /* extended objects, three bytes a dot */
  const u8 mode[3] = {REPORT_MODE, MODE_CONTINUOUS, REPORT_BUTTONS_ACCEL_IR};
  output_report(mode, 3);
}

/* The pointer is halfway between the sensor bar's two lights. */
static void take_report(const u8* report, u32 length) {
  if (length < 2 || report[0] != HID_INPUT) return;
  /* Buttons are taken from any input report long enough, whatever its number; bits outside the
     mask are dropped. */
  if (length >= 3 + 2) demo_remote_buttons = (u32)(report[2] | report[3] << 8) & BUTTON_BITS;
  /* Past this point the report holds 19 bytes: the HID type, the report number, two button bytes,
     three of acceleration and twelve for four dots. */
  if (report[1] != REPORT_BUTTONS_ACCEL_IR || length < 2 + 2 + 3 + 12) return;
  ++demo_remote_reports;
  const u8* ir = report + 7;
  u32 x[2], y[2], seen = 0;
  for (u32 dot = 0; dot < 4 && seen < 2; ++dot) {
    const u8* d = ir + 3 * dot;
    /* Three 0xFF bytes mark an empty dot slot. */
    if (d[0] == 0xFF && d[1] == 0xFF && d[2] == 0xFF) continue;
    /* Coordinates are 10 bits wide, with their top two bits packed into the third byte. Bytes
       0x20, 0x80, 0x64 give x = 0x220 (544) and y = 0x180 (384). */
    x[seen] = d[0] | (u32)((d[2] >> 4) & 3) << 8;
    y[seen] = d[1] | (u32)((d[2] >> 6) & 3) << 8;
    ++seen;
  }
  /* With fewer than two dots the pointer is marked hidden and keeps its last position. */
  demo_remote_pointer_visible = seen == 2;
  if (seen == 2) {
    demo_remote_pointer_x = (x[0] + x[1]) / 2;
    demo_remote_pointer_y = (y[0] + y[1]) / 2;
  }
}

static void channels_ready_check(void) {
  /* A value of 3 means that both directions of a channel are settled. The check on step keeps a
     later configuration signal from sending the camera setup again. */
  if (configured[0] == 3 && configured[1] == 3 && step == STEP_CHANNELS) {
    step = STEP_CAMERA;
    waiting = 0;
  }
}

static void take_signal(const u8* s, u32 length) {
  if (length < 4) return;
  const u8 code = s[0];
  const u8 id = s[1];
  /* Only result 0 opens the channel; a response with another result, such as pending, is passed
     over. The remote's channel id comes first, then ours. */
  if (code == L2CAP_CONNECT_RESPONSE && length >= 12 && le16(s + 8) == 0) {
    const u16 ours = le16(s + 6);
    const u32 which = ours == CID_INTERRUPT;
    remote_cid[which] = le16(s + 4);
    u8 data[4];
    /* No options follow the channel id and flags, so the defaults are asked for. */
    put16(data, remote_cid[which]);
    put16(data + 2, 0);
    signal(L2CAP_CONFIGURE_REQUEST, data, 4);
  } else if (code == L2CAP_CONFIGURE_REQUEST && length >= 8) {
    const u16 ours = le16(s + 4);
    const u32 which = ours == CID_INTERRUPT;
    u8 frame[10];
    frame[0] = L2CAP_CONFIGURE_RESPONSE;
    /* The remote matches the answer by this identifier. Its options are accepted without being
       read, and remote_cid must already be known from the connect response. */
    frame[1] = id;
    put16(frame + 2, 6);
    put16(frame + 4, remote_cid[which]);
    put16(frame + 6, 0);
    put16(frame + 8, 0);
    l2cap(L2CAP_SIGNALLING, frame, 10);
    configured[which] |= 2;
  } else if (code == L2CAP_CONFIGURE_RESPONSE && length >= 10) {
    const u16 ours = le16(s + 4);
    configured[ours == CID_INTERRUPT] |= 1;
  }
  channels_ready_check();
}

static void take_acl(const u8* packet, u32 length) {
  /* The mask strips the packet flags above the 12-bit handle; packets of other connections are
     ignored. */
  if (length < 8 || (le16(packet) & 0x0FFF) != handle) return;
  const u16 frame_length = le16(packet + 4);
  const u16 channel = le16(packet + 6);
  /* A frame that runs past its packet is dropped, as pieces are not joined here. */
  if (8u + frame_length > length) return;
  if (channel == L2CAP_SIGNALLING) {
    take_signal(packet + 8, frame_length);
  } else if (channel == CID_INTERRUPT) {
    take_report(packet + 8, frame_length);
  }
}

static void take_event(const u8* e, u32 length) {
  if (length < 2) return;
  const u8 code = e[0];
  if (code == EVENT_COMMAND_COMPLETE || code == EVENT_COMMAND_STATUS) {
    /* The opcode sits one byte later in a status event, which puts a status byte before the packet
       count. */
    const u16 opcode = le16(e + (code == EVENT_COMMAND_COMPLETE ? 3 : 4));
    if (code == EVENT_COMMAND_STATUS && e[2] != 0) step_failed = 1;
    if (waiting == opcode) waiting = 0;
  } else if (code == EVENT_INQUIRY_RESULT && length >= 9 && e[2] >= 1) {
    /* Only the first address of an event is read, and a later result replaces an earlier one. */
    for (u32 i = 0; i < 6; ++i) remote_address[i] = e[3 + i];
    step_failed = 0;
  } else if (code == EVENT_INQUIRY_COMPLETE) {
    if (waiting == EVENT_INQUIRY_COMPLETE << 16) waiting = 0;
  } else if (code == EVENT_CONNECTION_COMPLETE && length >= 5) {
    if (e[2] == 0) {
      handle = le16(e + 3) & 0x0FFF;
    } else {
      step_failed = 1;
    }
    if (waiting == EVENT_CONNECTION_COMPLETE << 16) waiting = 0;
  }
}

s32 remote_start(void) {
  /* Read back and combined, so that the other output bits keep their state. */
  GUEST_REG32(GPIO_OUTPUT) = GUEST_REG32(GPIO_OUTPUT) | GPIO_SENSOR_BAR;
  ipc_open(&command, device_path, 0);
  device = ipc_call(&command);
  if (device < 0) return device;
  /* Both reads are queued before the reset, so that a read is already waiting when its event
     comes. */
  arm_read(&event_read, ENDPOINT_EVENTS, event_buffer, sizeof event_buffer, 0);
  arm_read(&acl_read, ENDPOINT_ACL_IN, acl_in_buffer, sizeof acl_in_buffer, 1);
  step = STEP_RESET;
  hci(HCI_RESET, 0, 0);
  waiting = HCI_RESET;
  return 0;
}

/* step names the step last begun, so once waiting is 0 its case starts the one that follows. */
static void advance(void) {
  if (waiting != 0) return;
  switch (step) {
    case STEP_RESET: {
      const u8 page_scan = 0x02;
      step = STEP_SCAN_ENABLE;
      waiting = HCI_WRITE_SCAN_ENABLE;
      hci(HCI_WRITE_SCAN_ENABLE, &page_scan, 1);
      break;
    }
    case STEP_SCAN_ENABLE:
    case STEP_INQUIRY: {
      /* Only a finished inquiry that found a remote leads on to connecting; after scan enable, or
         with nothing found, control falls to the inquiry below. */
      if (step == STEP_INQUIRY && !step_failed) {
        u8 parameters[13] = {0};
        for (u32 i = 0; i < 6; ++i) parameters[i] = remote_address[i];
        step = STEP_CONNECT;
        waiting = EVENT_CONNECTION_COMPLETE << 16;
        hci(HCI_CREATE_CONNECTION, parameters, 13);
        break;
      }
      /* The general inquiry access code, about 1.3 s at most, any number of answers. */
      const u8 parameters[5] = {0x33, 0x8B, 0x9E, 0x01, 0x00};
      step = STEP_INQUIRY;
      /* Assumed to have failed until an inquiry result clears it. */
      step_failed = 1;
      waiting = EVENT_INQUIRY_COMPLETE << 16;
      hci(HCI_INQUIRY, parameters, 5);
      break;
    }
    case STEP_CONNECT:
      if (step_failed) {
        /* waiting is still 0, so the next call of advance starts a new inquiry. */
        step = STEP_SCAN_ENABLE;
        break;
      }
      step = STEP_CHANNELS;
      /* No opcode or shifted event code equals this, so only channels_ready_check ends the wait. */
      waiting = 0xFFFFFFFF; /* until both channels are configured */
      connect_channel(PSM_HID_CONTROL, CID_CONTROL);
      connect_channel(PSM_HID_INTERRUPT, CID_INTERRUPT);
      break;
    case STEP_CHANNELS: break;
    case STEP_CAMERA:
      turn_on_camera();
      step = STEP_STREAMING;
      demo_remote_connected = 1;
      break;
    case STEP_STREAMING: break;
  }
}

void remote_service(void) {
  if (device < 0) return;
  /* Takes all waiting replies first, including those of other users of IPC, which only sets their
     done flags. */
  while (ipc_poll()) {
  }
  if (event_read.done) {
    /* The buffer is read before the request is queued again, since the next answer overwrites it. */
    take_event(event_buffer, (u32)event_read.result);
    arm_read(&event_read, ENDPOINT_EVENTS, event_buffer, sizeof event_buffer, 0);
  }
  if (acl_read.done) {
    take_acl(acl_in_buffer, (u32)acl_read.result);
    arm_read(&acl_read, ENDPOINT_ACL_IN, acl_in_buffer, sizeof acl_in_buffer, 1);
  }
  /* Comes last, so that an event or signal just taken starts the next step in the same call. */
  advance();
}
