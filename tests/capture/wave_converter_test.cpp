/*
 * Drives the wave converter through whole conversions with no real sound, dialog or waiting: a
 * manual clock moves playback, a scripted audio system supplies the recorded bytes, and a logging
 * view answers for the dialog. A conversion runs OpenMixer, InitRange and Start, after which
 * ProcessNotices handles what the input posted and OnTimer compares the playback position with the
 * song end. Each test makes these calls itself, so it decides in which order data, song end,
 * failure and cancelling reach the converter. The results are then read from the view's log, the
 * scripted input's counters and the file on disk.
 */
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "capture/scripted_audio_system.h"
#include "capture/wave_converter.h"
#include "engine/midi_engine.h"
#include "engine/platform/manual_timer_service.h"
#include "engine/platform/recording_ports.h"
#include "model/settings.h"
#include "model/song.h"
#include "wave_file_reader.h"

namespace {

// The dialog as the converter sees it, logging what it was told.
class LoggingView : public WaveConversionView {
public:
  // Holds copies of the texts, so the log stays readable after the caller's pointers are gone.
  struct Message { std::string text, caption; ConversionMessageIcon icon; };
  // Counts the request and handles nothing: notices wait until the test calls ProcessNotices,
  // which lets it check the state in between.
  void Wake() override { ++wakes; }
  void SetProgress(int32_t tick) override { progress = tick; }
  void SetStartEnabled(int enabled) override { startEnabled = enabled; }
  void SetCloseText(const char* text) override { closeText = text; }
  void StopTimer() override { timerStopped = 1; }
  void ShowMessage(const char* text, const char* caption, ConversionMessageIcon icon) override {
    messages.push_back({text, caption, icon});
  }
  bool AskYesNo(const char* text) override {
    questions.push_back(text);
    // Answers are used up in order, and with none queued the reply is yes (1). A test that depends
    // on the reply queues it first.
    const int answer = answers.empty() ? 1 : answers.front();
    if (!answers.empty()) answers.pop_front();
    return answer;
  }
  void CloseDialog() override { ++closes; }

  int wakes = 0;
  // -1 is no song tick, so a view that was never told of progress differs from one told of tick 0.
  int32_t progress = -1;
  int startEnabled = 1;
  std::string closeText = "Fermer";
  int timerStopped = 0;
  std::vector<Message> messages;
  std::vector<std::string> questions;
  std::deque<int> answers;
  int closes = 0;
};

// Compared as a whole string, so the double spaces, the line break and the accent must match the
// converter's text exactly.
const char kInterrupted[] = " Enregistrement interrompu!  Voulez-vous garder  \n l'enregistrement effectué? ";

// Gives each test a fresh song, engine and folder, with a converter attached to the view but not
// yet started.
class WaveConverterTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetDefaultSettings(settings);
    settings.outputDevice = 0;
    settings.inputDevice = -1;
    song = std::make_unique<CSong>(&settings);
    song->Reset();
    auto timerService = std::make_unique<ManualTimerService>();
    // The plain pointer is taken before the service is moved into the engine, since timerService
    // is empty afterwards. The engine owns the service, so clock may be used only while the engine
    // lives.
    clock = timerService.get();
    engine = std::make_unique<CMidiEngine>(&settings, std::make_unique<RecordingMidiPorts>(clock),
                                           std::move(timerService));
    engine->Init(song.get());
    // One bar at 120 BPM: 2 s.
    SequenceHeader header;
    header.track = 0;
    header.endTick = 1920;
    CObjectEventNote* note = song->AddNote(song->AddSequence(header));
    note->tick = 0;
    note->endTick = 480;
    note->note = 60;
    note->velocity = 100;
    song->SetSongEnd(1920);

    folder = std::filesystem::temp_directory_path() /
             (std::string("quorla-capture-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The folder name depends on the test name alone, so files left by an aborted run are cleared
    // before the tests that expect an empty folder.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    path = (folder / "song.wav").string();
    converter = std::make_unique<CWaveConverter>(*engine, path, audio);
    converter->Attach(&view);
  }
  void TearDown() override {
    // The converter goes first because it was built on the engine, which must still be there while
    // the converter closes down.
    converter.reset();
    engine->Stop();
    engine->Shutdown();
    std::filesystem::remove_all(folder);
  }

  // "Lancer" and the input-opened notice: capturing from here on.
  void StartCapture(uint32_t rate = 44100, uint16_t bits = 16, uint16_t channels = 2) {
    // With the default format a second takes 44100 * 2 * 2 = 176400 bytes, so one 44100-byte
    // buffer holds a quarter of a second.
    ASSERT_EQ(converter->OpenMixer(), 1);
    converter->InitRange();
    ASSERT_EQ(converter->Start(rate, bits, channels), 1);
    // Start has merely asked for the input. Handling the opened notice is what starts the
    // recording and the playback.
    converter->ProcessNotices();
    ASSERT_EQ(converter->Active(), 1);
  }
  // Plays on until the position reaches the song end.
  void PlayToTheEnd() {
    // The song runs at 1920 / 2 = 960 ticks a second, so a 10 ms step is 9.6 ticks and the end
    // comes after about 200 steps. The limit of 300 makes playback that stands still fail the
    // check below instead of looping for ever.
    for (int i = 0; i < 300 && engine->positionTick.load() < 1920u; ++i) clock->Advance(Milliseconds(10));
    ASSERT_GE(engine->positionTick.load(), 1920u);
  }

  // Members are destroyed from the last to the first, so the settings outlive the song and engine
  // that hold their address, and audio and view outlive the converter.
  Settings settings{};
  std::unique_ptr<CSong> song;
  ManualTimerService* clock = nullptr;
  std::unique_ptr<CMidiEngine> engine;
  ScriptedAudioSystem audio;
  LoggingView view;
  std::filesystem::path folder;
  std::string path;
  std::unique_ptr<CWaveConverter> converter;
};

}  // namespace

TEST_F(WaveConverterTest, CapturesToTheSongEndAndWritesEveryBufferWithConsistentSizes) {
  ASSERT_EQ(converter->OpenMixer(), 1);
  EXPECT_EQ(audio.selectedLine, 1) << "the stereo mix line is selected";
  // InitRange takes the start from the engine's position, so the position has to be set before it.
  engine->SetPosition(0);
  converter->InitRange();
  EXPECT_EQ(converter->StartTick(), 0);
  EXPECT_EQ(converter->EndTick(), 1920);

  ASSERT_EQ(converter->Start(44100, 16, 2), 1);
  EXPECT_EQ(view.startEnabled, 0);
  EXPECT_EQ(view.closeText, "Annuler");
  EXPECT_EQ(engine->playing.load(), 0) << "playback waits for the input to open";
  EXPECT_GT(view.wakes, 0) << "the dialog is asked to handle the notice";
  converter->ProcessNotices();
  EXPECT_EQ(audio.openedFormat.blockAlign, 4);
  ASSERT_EQ(audio.input.queued.size(), 4u);
  for (AudioBufferHeader* h : audio.input.queued) EXPECT_EQ(h->bufferLength, 44100u);
  EXPECT_EQ(audio.input.started, 1);
  EXPECT_EQ(engine->playing.load(), 1);
  EXPECT_EQ(converter->Stopping(), 0);

  // Two and a half buffers arrive; the full ones are written and go back to the input.
  ASSERT_EQ(audio.Record(2 * 44100 + 1000, 0x11), 1);
  converter->ProcessNotices();
  // 89200 bytes fill two buffers and leave 1000 in a third. Total counts what was written, 88200,
  // and leaves out the part still held by the input.
  EXPECT_EQ(converter->Total(), 2u * 44100u);
  // Still four: the two written buffers were queued again, which keeps the input from running dry.
  EXPECT_EQ(audio.input.queued.size(), 4u);

  clock->Advance(Milliseconds(100));
  converter->OnTimer();
  // 100 ms is about 96 ticks, far short of the end at 1920.
  EXPECT_EQ(view.progress, static_cast<int32_t>(engine->positionTick.load()));
  EXPECT_EQ(view.timerStopped, 0) << "the song end is not reached yet";

  PlayToTheEnd();
  converter->OnTimer();
  // The release rings past the end: the capture goes on until a buffer is quiet.
  EXPECT_EQ(converter->RecordingTail(), 1);
  EXPECT_EQ(view.timerStopped, 0);
  EXPECT_EQ(audio.input.resets, 0);
  EXPECT_EQ(converter->Stopping(), 0);
  // These 43100 bytes complete the third buffer, which already held 1000, so a full buffer is
  // judged and found to be sounding.
  ASSERT_EQ(audio.Fill(44100 - 1000, 0x11), 1);  // still sounding
  converter->ProcessNotices();
  EXPECT_EQ(converter->Stopping(), 0);
  ASSERT_EQ(audio.Fill(1000, 0x00), 1);  // a quiet start, the rest still to come
  converter->ProcessNotices();
  EXPECT_EQ(converter->Stopping(), 0) << "a part of a buffer is not yet the end";
  // A timer tick during the release does not end the capture either, as the fourth buffer is still
  // incomplete.
  converter->OnTimer();
  EXPECT_EQ(converter->Stopping(), 0);
  ASSERT_EQ(audio.Fill(44100 - 1000, 0x00), 1);
  converter->ProcessNotices();
  EXPECT_EQ(view.timerStopped, 1);
  EXPECT_EQ(audio.input.resets, 1);
  EXPECT_EQ(converter->Stopping(), 1);
  converter->ProcessNotices();

  EXPECT_EQ(converter->Active(), 0);
  EXPECT_EQ(converter->InputOpen(), 0);
  EXPECT_EQ(audio.input.closes, 1);
  const uint32_t expected = 4 * 44100;  // the song, its release and the quiet buffer that ended it
  EXPECT_EQ(converter->Total(), expected);
  const ReadWave wave = ReadWaveFile(path);
  ASSERT_TRUE(wave.ok);
  EXPECT_EQ(wave.riff, "RIFF");
  EXPECT_EQ(wave.data, "data");
  EXPECT_EQ(wave.dataSize, expected);
  // The RIFF size leaves out its own 8 bytes of the 44-byte header, hence data + 36.
  EXPECT_EQ(wave.riffSize, expected + 36);
  EXPECT_EQ(wave.samples.size(), expected);
  // Three buffers of 0x11 were recorded, so the last of them is at 132299 and the quiet buffer
  // follows.
  EXPECT_EQ(wave.samples[3 * 44100 - 1], 0x11);
  EXPECT_EQ(wave.samples.back(), 0x00);
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].text, " Enregistrement reussi!  ");
  EXPECT_EQ(view.messages[0].caption, "Quorla 1.0");
  EXPECT_EQ(view.messages[0].icon, ConversionMessageIcon::Information);
  EXPECT_EQ(view.closes, 1) << "nothing is active any more: the dialog closes";
  EXPECT_EQ(view.closeText, "Fermer");
}

TEST_F(WaveConverterTest, CancellingAsksWhetherToKeepTheRecording) {
  for (int keep : {1, 0}) {
    SCOPED_TRACE(keep ? "kept" : "deleted");
    // Assigning resets the log but keeps the object's address, so the pointer given to Attach
    // stays valid.
    view = LoggingView();
    view.answers.push_back(keep);
    converter = std::make_unique<CWaveConverter>(*engine, path, audio);
    converter->Attach(&view);
    engine->SetPosition(0);
    StartCapture();
    ASSERT_EQ(audio.Record(44100 + 500, 0x22), 1);
    converter->ProcessNotices();

    converter->Cancel();
    EXPECT_EQ(engine->playing.load(), 0) << "playback stops";
    EXPECT_EQ(view.closeText, "Fermer");
    EXPECT_EQ(view.closes, 0);
    converter->Cancel();  // pressed again while the input drains: asked once all the same
    converter->ProcessNotices();
    ASSERT_EQ(view.questions.size(), 1u);
    EXPECT_EQ(view.questions[0], kInterrupted);
    EXPECT_EQ(audio.input.resets, 1);
    EXPECT_EQ(converter->Active(), 0);
    // Whatever the answer, nothing may remain under the temporary name.
    EXPECT_FALSE(FileExists(WaveFileWriter::TemporaryPath(path)));
    if (keep) {
      const ReadWave wave = ReadWaveFile(path);
      ASSERT_TRUE(wave.ok);
      // The 500 bytes of the unfinished buffer are kept too: the reset hands it back and it is
      // written before the file is closed.
      EXPECT_EQ(wave.dataSize, 44100u + 500u);
      EXPECT_EQ(wave.riffSize, 44100u + 536u);
    } else {
      EXPECT_FALSE(FileExists(path));
    }
    EXPECT_TRUE(view.messages.empty());
    // Cancel depends on the state: it interrupts a running capture, does nothing more while the
    // input drains, and closes the dialog once nothing is active.
    converter->Cancel();  // "Fermer" now closes
    EXPECT_EQ(view.closes, 1);
  }
}

// The audio server goes away mid-song: the conversion stops and says so, and the partial file
// gets the question of an interrupted one; it is never reported as a success, even when the
// song end comes before the failure was handled.
TEST_F(WaveConverterTest, LostInputEndsWithAFailureAndTheKeepQuestion) {
  const char kSucceeded[] = " Enregistrement reussi!  ";
  const char kLost[] = " L'enregistrement s'est arrêté : le son n'arrive plus (serveur audio perdu).  ";
  for (int endFirst : {0, 1}) {
    for (int keep : {1, 0}) {
      SCOPED_TRACE(std::string(endFirst ? "song end seen first, " : "") + (keep ? "kept" : "deleted"));
      view = LoggingView();
      view.answers.push_back(keep);
      converter = std::make_unique<CWaveConverter>(*engine, path, audio);
      converter->Attach(&view);
      engine->SetPosition(0);
      StartCapture();
      ASSERT_EQ(audio.Record(44100 + 500, 0x22), 1);  // a buffer and a bit
      converter->ProcessNotices();
      clock->Advance(Milliseconds(100));
      ASSERT_EQ(audio.Fail(), 1);
      if (endFirst) {
        PlayToTheEnd();
        // The converter now knows of the song end while the failure notice still waits, and the
        // failure must win.
        converter->OnTimer();  // the end reached before the failure notice is handled
      }
      converter->ProcessNotices();
      EXPECT_EQ(engine->playing.load(), 0) << "playback stops";
      EXPECT_EQ(converter->Active(), 0);
      EXPECT_EQ(converter->InputOpen(), 0);
      EXPECT_EQ(view.timerStopped, 1);
      EXPECT_EQ(view.closeText, "Fermer");
      ASSERT_EQ(view.messages.size(), 1u);
      EXPECT_EQ(view.messages[0].text, kLost);
      EXPECT_NE(view.messages[0].text, kSucceeded);
      EXPECT_EQ(view.messages[0].icon, ConversionMessageIcon::Error);
      ASSERT_EQ(view.questions.size(), 1u);
      EXPECT_EQ(view.questions[0], kInterrupted);
      EXPECT_EQ(view.closes, 0);  // the dialog stays, as after Annuler
      if (keep) {
        const ReadWave wave = ReadWaveFile(path);
        ASSERT_TRUE(wave.ok);
        EXPECT_EQ(wave.dataSize, 44100u + 500u);
      } else {
        EXPECT_FALSE(FileExists(path));
      }
      EXPECT_FALSE(FileExists(WaveFileWriter::TemporaryPath(path)));
    }
  }
}

TEST_F(WaveConverterTest, StartingAtTheSongEndStopsAtTheFirstTimerTick) {
  engine->SetPosition(1920);
  StartCapture(11025, 8, 1);
  EXPECT_EQ(converter->StartTick(), 1920);
  // The range is never empty: a start at the song end, 1920, moves the end to 1921.
  EXPECT_EQ(converter->EndTick(), 1921);
  EXPECT_EQ(audio.input.queued.front()->bufferLength, 11025u) << "one second of 8-bit mono";
  ASSERT_EQ(audio.Fill(300, 0x80), 1);
  converter->OnTimer();
  // No release is waited for here: the capture stops at once, and the 300 bytes of the unfinished
  // buffer still reach the file.
  EXPECT_EQ(view.timerStopped, 1);
  converter->ProcessNotices();
  const ReadWave wave = ReadWaveFile(path);
  ASSERT_TRUE(wave.ok);
  EXPECT_EQ(wave.blockAlign, 1);
  EXPECT_EQ(wave.averageBytesPerSecond, 11025u);
  EXPECT_EQ(wave.bitsPerSample, 8);
  EXPECT_EQ(wave.channels, 1);
  EXPECT_EQ(wave.dataSize, 300u);
  EXPECT_EQ(wave.samples.size(), 300u);
  EXPECT_EQ(view.closes, 1);
}

TEST_F(WaveConverterTest, AnInputThatCannotOpenLeavesTheDialogReady) {
  audio.inputOpens = 0;
  ASSERT_EQ(converter->OpenMixer(), 1);
  converter->InitRange();
  // The refusal comes back from Start itself, with no notice to process.
  EXPECT_EQ(converter->Start(44100, 16, 2), 0);
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].text, " Erreur d'enregistrement! ");
  EXPECT_EQ(view.messages[0].caption, " Erreur");
  EXPECT_EQ(view.messages[0].icon, ConversionMessageIcon::Error);
  EXPECT_EQ(view.startEnabled, 1);
  EXPECT_EQ(view.closeText, "Fermer");
  EXPECT_EQ(engine->playing.load(), 0);

  audio.inputOpens = 1;  // a second "Lancer" may succeed
  // The mixer and range of the first attempt still serve, so neither call is repeated.
  EXPECT_EQ(converter->Start(44100, 16, 2), 1);
}

TEST_F(WaveConverterTest, AFileThatCannotBeCreatedClosesTheInputAndPlaysNothing) {
  converter = std::make_unique<CWaveConverter>(*engine, (folder / "missing" / "x.wav").string(), audio);
  converter->Attach(&view);
  ASSERT_EQ(converter->OpenMixer(), 1);
  converter->InitRange();
  // Start succeeds although the folder is missing, because the file is created when the opened
  // notice is handled.
  ASSERT_EQ(converter->Start(22050, 16, 2), 1);
  converter->ProcessNotices();
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].text, " On ne peut pas ouvrir le fichier  ");
  EXPECT_EQ(view.messages[0].caption, "Erreur");
  EXPECT_EQ(view.messages[0].icon, ConversionMessageIcon::Error);
  EXPECT_EQ(audio.input.closes, 1);
  EXPECT_EQ(converter->InputOpen(), 0);
  EXPECT_EQ(converter->Active(), 0);
  EXPECT_EQ(engine->playing.load(), 0);
  EXPECT_EQ(view.startEnabled, 1);
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(WaveConverterTest, NoSoundCardWithoutAMixerAndTheCurrentSourceWithoutAStereoMixLine) {
  // In lines, the number beside each name is 1 for an analog source. A selected of -1 means no
  // line was chosen.
  struct Case { int count, opens; std::vector<MixerSourceLine> lines; int result, selected; };
  const Case cases[] = {
      {0, 1, {{"Stereo Mix", 1}}, 0, -1},
      {1, 0, {{"Stereo Mix", 1}}, 0, -1},
      {1, 1, {{"Microphone", 1}, {"Entrée ligne", 1}}, 1, -1},
      {1, 1, {{"Stereo Mix", 0}, {"Mixage stéréo", 1}}, 1, 1},  // only an analog source counts
      {1, 1, {{"Mixage stéréo", 1}, {"Stereo Mix", 1}}, 1, 0},  // the first match
  };
  for (const Case& c : cases) {
    // A new system for each case, so a line selected in one cannot show up in the next.
    ScriptedAudioSystem system;
    system.mixerCount = c.count;
    system.mixerOpens = c.opens;
    system.lines = c.lines;
    CWaveConverter probe(*engine, path, system);
    EXPECT_EQ(probe.OpenMixer(), c.result);
    EXPECT_EQ(system.selectedLine, c.selected);
  }
}

TEST_F(WaveConverterTest, ClosingWhileTheInputOpensLeavesNoFileAndNoOpenInput) {
  ASSERT_EQ(converter->OpenMixer(), 1);
  converter->InitRange();
  ASSERT_EQ(converter->Start(44100, 16, 2), 1);
  converter->Cancel();  // before the opened notice
  EXPECT_EQ(view.closes, 1);
  // The opened notice is never processed, so destroying the converter has to close the input.
  converter.reset();
  EXPECT_EQ(audio.input.open, 0);
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// A release that never dies away (a held organ, a noisy line) still ends the capture, 10 s of
// timer ticks after the song end; a quiet 8-bit buffer sits at its midpoint.
TEST_F(WaveConverterTest, TheReleaseIsRecordedUntilItIsQuietOrForTenSecondsAtMost) {
  for (int quiet : {1, 0}) {
    SCOPED_TRACE(quiet ? "dies away" : "never quiet");
    view = LoggingView();
    converter = std::make_unique<CWaveConverter>(*engine, path, audio);
    converter->Attach(&view);
    engine->SetPosition(0);
    StartCapture(11025, 8, 1);
    PlayToTheEnd();
    converter->OnTimer();
    ASSERT_EQ(converter->RecordingTail(), 1);
    ASSERT_EQ(audio.Fill(11025, 0x90), 1);  // ringing
    converter->ProcessNotices();
    int ticks = 1;
    if (quiet) {
      // 0x81 is 1 away from the 8-bit midpoint 0x80 and counts as quiet, while 0x90 above is 16
      // away and counts as sound.
      ASSERT_EQ(audio.Fill(11025, 0x81), 1);
      converter->ProcessNotices();
    }
    // ticks starts at 1 for the OnTimer call that began the release. In the quiet case the capture
    // is already stopping and the loop does not run. Otherwise 100 more calls, 10 s at 100 ms
    // each, bring it to 101. The clock stands still meanwhile, so the limit is counted in calls.
    for (; ticks < 200 && !converter->Stopping(); ++ticks) converter->OnTimer();
    EXPECT_EQ(converter->Stopping(), 1);
    EXPECT_EQ(ticks, quiet ? 1 : 101);
    converter->ProcessNotices();
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].text, " Enregistrement reussi!  ");
    const ReadWave wave = ReadWaveFile(path);
    ASSERT_TRUE(wave.ok);
    EXPECT_EQ(wave.dataSize, quiet ? 2u * 11025u : 11025u);
  }
}
