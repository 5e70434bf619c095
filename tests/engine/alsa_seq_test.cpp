// The ALSA sequencer ports. Without the sequencer device (as on the CI machines) nothing is
// listed or opened and nothing fails; with it, timed messages reach a receiving client in order
// and on time.
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "engine/midi_message.h"
#include "engine/platform/alsa_seq_ports.h"

namespace {

// The send times and the arrival stamps both come from this clock, so subtracting one from the
// other gives the lateness directly.
int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

TEST(AlsaSequencer, WithoutTheDeviceNothingIsListedOrOpened) {
  // This test and the next skip on opposite conditions, so a machine with the device file but no
  // access to it still runs this one.
  if (access("/dev/snd/seq", R_OK | W_OK) == 0) GTEST_SKIP() << "this machine has an ALSA sequencer";
  EXPECT_EQ(AlsaSequencerPresent(), 0);
  EXPECT_TRUE(ListAlsaMidiPorts(true).empty());
  EXPECT_TRUE(ListAlsaMidiPorts(false).empty());
  EXPECT_EQ(OpenAlsaMidiOutput("Quorla", "out", "any:port 128:0"), nullptr);
  EXPECT_EQ(OpenAlsaMidiInput("Quorla", "in", "any:port 128:0", [](uint32_t, uint32_t, Microseconds) {}), nullptr);
}

TEST(AlsaSequencer, TimedMessagesArriveInOrderOnTime) {
  if (access("/dev/snd/seq", R_OK | W_OK) != 0) GTEST_SKIP() << "no ALSA sequencer (/dev/snd/seq)";
  snd_seq_t* receiver = nullptr;
  // Without SND_SEQ_NONBLOCK the inner read loop below would wait inside snd_seq_event_input once
  // the queue is empty and never get back to the deadline check.
  ASSERT_GE(snd_seq_open(&receiver, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK), 0);
  snd_seq_set_client_name(receiver, "quorla-test-receiver");
  const int port = snd_seq_create_simple_port(receiver, "in", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                              SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  ASSERT_GE(port, 0);
  std::string name;
  // Only the front of the name is compared, up to and including the space, because the rest is not
  // known in advance.
  for (const std::string& n : ListAlsaMidiPorts(true))
    if (n.rfind("quorla-test-receiver:in ", 0) == 0) name = n;
  ASSERT_FALSE(name.empty()) << "the receiver is listed";
  auto out = OpenAlsaMidiOutput("Quorla", "out", name);
  ASSERT_TRUE(out);
  EXPECT_GT(out->SchedulingLeadUs().count(), 0);
  // The 50 ms head start leaves time to queue everything before the first note, 60, is due; 61
  // follows at +50 ms, 62 and 70 at +100 ms.
  const int64_t start = NowUs() + 50000;
  for (int i = 0; i < 3; ++i) out->SendAt(PackMessage(0x90, 60 + i, 100), Microseconds(start + i * 50000));
  out->SendAt(PackMessage(0x90, 70, 100), Microseconds(start + 100000));
  // The cut is exactly the due time of 62 and 70, so this also checks that a message due at the
  // given time is withdrawn.
  out->WithdrawFrom(Microseconds(start + 100000));  // takes back note 62 and 70
  std::vector<std::pair<int64_t, int>> arrived;
  const int count = snd_seq_poll_descriptors_count(receiver, POLLIN);
  std::vector<pollfd> fds(static_cast<size_t>(count));
  snd_seq_poll_descriptors(receiver, fds.data(), static_cast<unsigned int>(count), POLLIN);
  // Listening goes on 150 ms past the withdrawn notes' time, so a failed withdrawal shows up as
  // extra arrivals.
  while (NowUs() < start + 250000) {
    if (poll(fds.data(), fds.size(), 10) <= 0) continue;
    snd_seq_event_t* ev = nullptr;
    while (snd_seq_event_input(receiver, &ev) >= 0 && ev)
      if (ev->type == SND_SEQ_EVENT_NOTEON) arrived.push_back({NowUs(), ev->data.note.note});
  }
  out.reset();
  snd_seq_close(receiver);
  // This has to be an ASSERT, as the loop below indexes both entries.
  ASSERT_EQ(arrived.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(arrived[i].second, 60 + i);
    EXPECT_NEAR(static_cast<double>(arrived[i].first - (start + i * 50000)), 0.0, 5000.0) << i;
  }
}
