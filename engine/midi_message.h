#pragma once
#include <cstdint>

#include "model/midi_status.h"

// Packed short messages: status in bits 0-7, first data byte in bits 8-15, second in 16-23.
constexpr uint32_t PackMessage(uint32_t status, uint32_t data1, uint32_t data2 = 0) {
  return (status & 0xFF) | ((data1 & 0x7F) << 8) | ((data2 & 0x7F) << 16);
}
constexpr uint32_t MessageStatus(uint32_t m) { return m & 0xFF; }
constexpr uint32_t MessageKind(uint32_t m) { return m & 0xF0; }
constexpr uint32_t MessageChannel(uint32_t m) { return m & 0x0F; }
constexpr uint32_t MessageData1(uint32_t m) { return (m >> 8) & 0xFF; }
constexpr uint32_t MessageData2(uint32_t m) { return (m >> 16) & 0xFF; }
// A system message (status 0xF0 and above) belongs to no channel.
constexpr bool IsSystemMessage(uint32_t m) { return MessageStatus(m) >= kStatusSysEx; }
