// The engine's outputs per track: which port each track plays through, the sends that go to a
// track's port or to every port in use, and the opening, closing and reopening by name.
#include "engine/track_outputs.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/midi_engine.h"
#include "engine/midi_message.h"
#include "engine/platform/port_names.h"
#include "model/song.h"

namespace {
bool Has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}
}  // namespace

void CMidiEngine::SetTrackOutput(int track, const std::string& name) {
  if (track < 0 || track > 15) return;
  // The song keeps the choice (and its file with it); Play takes the song's names again.
  if (song && song->GetTrackOutputName(track) != name) {
    // Reached only when the name differs, so choosing the same port again does not mark the song
    // modified.
    song->SetTrackOutputName(track, name);
    song->SetModified();
  }
  {
    std::lock_guard<std::mutex> lock(outputMutex);
    trackOutputs.chosen[static_cast<size_t>(track)] = name;
  }
  // Called once the block above has released outputMutex: ResolveTrackOutputs locks it itself, and
  // a std::mutex must not be locked twice by one thread.
  ResolveTrackOutputs(false);
}

std::string CMidiEngine::TrackOutput(int track) const {
  if (track < 0 || track > 15) return {};
  std::lock_guard<std::mutex> lock(outputMutex);
  return trackOutputs.chosen[static_cast<size_t>(track)];
}

bool CMidiEngine::TrackOutputMissing(int track) const {
  if (track < 0 || track > 15) return false;
  std::lock_guard<std::mutex> lock(outputMutex);
  return trackOutputs.missing[static_cast<size_t>(track)];
}

int CMidiEngine::OpenOutputCount() const {
  std::lock_guard<std::mutex> lock(outputMutex);
  int count = 0;
  trackOutputs.ForEach(output.get(), [&count](MidiOutPort&) { ++count; });
  return count;
}

void CMidiEngine::TakeTrackOutputsFromSong() {
  if (!song) return;
  bool changed = false;
  {
    std::lock_guard<std::mutex> lock(outputMutex);
    for (int t = 0; t < 16; ++t) {
      const std::string& name = song->GetTrackOutputName(t);
      if (trackOutputs.chosen[static_cast<size_t>(t)] != name) {
        trackOutputs.chosen[static_cast<size_t>(t)] = name;
        changed = true;
      }
    }
  }
  // Resolving may list and open devices, so it is skipped when all 16 names already match.
  if (changed) ResolveTrackOutputs(false);
}

// Brings the open ports in line with the chosen names in three phases: copy the state under the
// lock, open what is needed without it, then lock again to swap the list and recompute every
// route. With reopenLost, a lost or disconnected port does not count as usable and is opened
// afresh; without it, each port already open is kept if still wanted.
void CMidiEngine::ResolveTrackOutputs(bool reopenLost) {
  std::array<std::string, 16> chosen;
  std::vector<std::string> usable;  // extra ports open and still connected
  {
    std::lock_guard<std::mutex> lock(outputMutex);
    chosen = trackOutputs.chosen;
    for (const TrackOutputSet::Port& p : trackOutputs.open)
      if (!reopenLost || !(p.port->IsLost() || p.port->IsDisconnected())) usable.push_back(p.name);
  }
  const std::string own = portChoice.Open(PortDirection::kOutput);
  std::vector<std::string> wanted;  // every port a track needs beside the engine's own
  // Tracks with no name or with the engine's own port need no extra one, and a shared name is
  // opened once: choices A, A, B and none, with B as the main port, leave only A.
  for (const std::string& name : chosen)
    if (!name.empty() && name != own && !Has(wanted, name)) wanted.push_back(name);

  // Opened outside the lock: a port takes a while to open and sends go on meanwhile.
  std::vector<TrackOutputSet::Port> opened;
  std::vector<MidiDeviceInfo> list;
  bool listed = false;
  for (const std::string& name : wanted) {
    if (Has(usable, name) || !ports) continue;
    // The devices are listed at most once per call, and only when some port really has to be
    // opened.
    if (!listed) {
      list = ports->ListOutputs();
      listed = true;
    }
    const int device = FindPortNamed(list, name);
    // An absent device is no error here: its tracks find no index below and are marked missing.
    if (device == kNoSuchPort) continue;
    if (std::unique_ptr<MidiOutPort> port = ports->OpenOutput(device)) opened.push_back({name, std::move(port), false});
  }

  std::vector<std::unique_ptr<MidiOutPort>> closing;
  std::vector<std::string> nowMissing;
  {
    std::lock_guard<std::mutex> lock(outputMutex);
    // Remembers each track's port so that a change of route can be noticed. Moving a Port moves
    // only its unique_ptr, so the addresses stay comparable, and ports given up stay alive in
    // closing while these pointers are in use.
    MidiOutPort* before[16];
    for (int t = 0; t < 16; ++t) before[t] = trackOutputs.ForTrack(t, output.get());
    std::vector<TrackOutputSet::Port> kept;
    for (TrackOutputSet::Port& p : trackOutputs.open) {
      // A port that is wanted but not usable is given up too; its replacement, if it could be
      // opened, comes from opened under the same name.
      if (Has(wanted, p.name) && Has(usable, p.name)) kept.push_back(std::move(p));
      else closing.push_back(std::move(p.port));
    }
    for (TrackOutputSet::Port& p : opened) kept.push_back(std::move(p));
    trackOutputs.open = std::move(kept);
    for (int t = 0; t < 16; ++t) {
      const std::string& name = trackOutputs.chosen[static_cast<size_t>(t)];
      // Indexes are recomputed for every track because rebuilding the list may shift them; -1
      // sends the track to the main output.
      int index = -1;
      for (size_t i = 0; i < trackOutputs.open.size(); ++i)
        if (trackOutputs.open[i].name == name) index = static_cast<int>(i);
      const bool missing = !name.empty() && name != own && index < 0;
      // Only the change from present to missing is reported, so repeated attempts while a device
      // stays away do not repeat the warning.
      if (missing && !trackOutputs.missing[static_cast<size_t>(t)]) nowMissing.push_back(name);
      trackOutputs.route[static_cast<size_t>(t)] = index;
      trackOutputs.missing[static_cast<size_t>(t)] = missing;
      // A track moved while its notes sound on the former port: they end there.
      MidiOutPort* after = trackOutputs.ForTrack(t, output.get());
      if (before[t] && before[t] != after && song && (playing.load() != 0)) {
        const int channel = song->GetTrackChannel(t);
        // Controller 123 is MIDI's All Notes Off. The channel is added into the status byte, so a
        // value outside 0-15 would change the kind of message.
        if (channel >= 0 && channel < 16) before[t]->Send(PackMessage(kStatusControlChange + channel, 123, 0));
      }
    }
  }
  // A port given up leaves nothing sounding on its instrument.
  for (std::unique_ptr<MidiOutPort>& port : closing) port->Reset();
  // The ports are destroyed here, after their reset and outside the lock, so sends to the other
  // ports need not wait for them to close.
  closing.clear();
  for (const std::string& name : nowMissing) {
    portsMissing.fetch_add(1);
    qlog::Printf(qlog::Level::Warning, "périphériques",
                 "sortie MIDI « %s » d'une piste absente : la sortie principale la remplace", name.c_str());
  }
}

// Compares the state before and after resolving. If three tracks were missing and two still are,
// the answer is true. A lost port counts as back only when no port is away and no track is missing
// afterwards, since one that could not be reopened turns into a missing track.
bool CMidiEngine::ReconnectTrackOutputs() {
  int missingBefore = 0;
  bool away = false;
  {
    std::lock_guard<std::mutex> lock(outputMutex);
    for (bool missing : trackOutputs.missing) missingBefore += missing ? 1 : 0;
    for (const TrackOutputSet::Port& p : trackOutputs.open)
      if (p.port->IsLost() || p.port->IsDisconnected()) away = true;
  }
  if (missingBefore == 0 && !away) return false;
  ResolveTrackOutputs(true);
  int missingAfter = 0;
  bool awayAfter = false;
  {
    std::lock_guard<std::mutex> lock(outputMutex);
    for (bool missing : trackOutputs.missing) missingAfter += missing ? 1 : 0;
    for (const TrackOutputSet::Port& p : trackOutputs.open)
      if (p.port->IsLost() || p.port->IsDisconnected()) awayAfter = true;
  }
  // A lost port replaced by a fresh one of its name is back too.
  return missingAfter < missingBefore || (away && !awayAfter && missingAfter == 0);
}

void CMidiEngine::CloseTrackOutputs() {
  std::vector<TrackOutputSet::Port> closing;
  {
    std::lock_guard<std::mutex> lock(outputMutex);
    closing = std::move(trackOutputs.open);
    // A moved-from vector is valid but its contents are unspecified, so it is emptied explicitly.
    // The chosen names are kept, which lets a later ResolveTrackOutputs open the ports again.
    trackOutputs.open.clear();
    trackOutputs.route.fill(-1);
  }
  for (TrackOutputSet::Port& p : closing) p.port->Reset();
}

void CMidiEngine::ReopenTrackOutput(const std::string& name) {
  std::vector<std::unique_ptr<MidiOutPort>> closing;
  {
    std::lock_guard<std::mutex> lock(outputMutex);
    auto& open = trackOutputs.open;
    for (auto it = open.begin(); it != open.end();) {
      if (it->name == name) {
        closing.push_back(std::move(it->port));
        it = open.erase(it);
      } else {
        ++it;
      }
    }
    // No extra port has this name, so the routes are still right and stay untouched.
    if (closing.empty()) return;
    // Routes point into the list: until Resolve, every track plays through the main output.
    trackOutputs.route.fill(-1);
  }
  for (std::unique_ptr<MidiOutPort>& port : closing) port->Reset();
  // The old port must be gone before ResolveTrackOutputs opens the same name; a device that allows
  // a single opener would otherwise refuse.
  closing.clear();
  ResolveTrackOutputs(false);
}

// Returns 1 as long as a lost port is in the list, but sets newLoss only the first time each port
// is seen lost. It never writes 0 there, so the caller must clear the variable beforehand.
int CMidiEngine::TrackOutputsLost(int* newLoss) {
  std::lock_guard<std::mutex> lock(outputMutex);
  int lost = 0;
  for (TrackOutputSet::Port& p : trackOutputs.open) {
    if (!p.port->IsLost()) continue;
    lost = 1;
    if (!p.lostSeen) {
      p.lostSeen = true;
      if (newLoss) *newLoss = 1;
    }
  }
  return lost;
}

// ---- sends ---------------------------------------------------------------------------------

void CMidiEngine::SendTrackOut(int track, uint32_t message) {
  // Held through the send itself, as in the methods below, so that ResolveTrackOutputs cannot
  // remove the port between lookup and use.
  std::lock_guard<std::mutex> lock(outputMutex);
  if (MidiOutPort* port = trackOutputs.ForTrack(track, output.get())) port->Send(message);
}

void CMidiEngine::SendTrackOutAt(int track, uint32_t message, int64_t dueUs) {
  std::lock_guard<std::mutex> lock(outputMutex);
  if (MidiOutPort* port = trackOutputs.ForTrack(track, output.get())) port->SendAt(message, Microseconds(dueUs));
}

void CMidiEngine::SendTrackSysExAt(int track, const std::vector<uint8_t>& bytes, int64_t dueUs) {
  std::lock_guard<std::mutex> lock(outputMutex);
  MidiOutPort* port = trackOutputs.ForTrack(track, output.get());
  if (port && !bytes.empty()) port->SendSysExAt(bytes.data(), bytes.size(), Microseconds(dueUs));
}

void CMidiEngine::SendEveryOut(uint32_t message) {
  std::lock_guard<std::mutex> lock(outputMutex);
  trackOutputs.ForEach(output.get(), [message](MidiOutPort& port) { port.Send(message); });
}

void CMidiEngine::SendEveryOutAt(uint32_t message, int64_t dueUs) {
  std::lock_guard<std::mutex> lock(outputMutex);
  trackOutputs.ForEach(output.get(),
                       [message, dueUs](MidiOutPort& port) { port.SendAt(message, Microseconds(dueUs)); });
}

void CMidiEngine::WithdrawAndResetEvery(bool reset) {
  std::lock_guard<std::mutex> lock(outputMutex);
  trackOutputs.ForEach(output.get(), [reset](MidiOutPort& port) {
    port.Withdraw();
    if (reset) port.Reset();
  });
}

void CMidiEngine::ResetEvery() {
  std::lock_guard<std::mutex> lock(outputMutex);
  trackOutputs.ForEach(output.get(), [](MidiOutPort& port) { port.Reset(); });
}

int64_t CMidiEngine::OutputLeadUs() const {
  std::lock_guard<std::mutex> lock(outputMutex);
  // Every port that schedules holds what it gets until its time: the window handed over is the
  // widest any of them asks for.
  int64_t lead = 0;
  // Leads of 0, 5000 and 20000 microseconds give 20000; with no port open the result stays 0.
  trackOutputs.ForEach(output.get(),
                       [&lead](MidiOutPort& port) { lead = std::max(lead, port.SchedulingLeadUs().count()); });
  return lead;
}
