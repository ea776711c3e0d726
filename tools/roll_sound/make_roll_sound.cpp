// make_roll_sound: synthesises the sound of dice thrown on a table and writes it as the Ogg Vorbis
// stream that Tumblora plays on every LAUNCH.
//
// Usage: make_roll_sound OUTPUT.ogg
//
// The output is the same, byte for byte, on every run: the random numbers come from a fixed seed,
// the stream serial number is fixed and nothing reads the clock. The committed asset is checked
// against a fresh run of this program.

#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr long kFrames = 92094;  // 2.088 s
constexpr long kNominalBitrate = 128000;
constexpr int kStreamSerial = 0x546d626c;  // "Tmbl"; fixed so the pages never change
constexpr std::uint64_t kSeed = 0x5475'6d62'6c6f'7261;

// The loudest click should sit just under full scale once decoded. Vorbis moves peaks by a dB or
// more, and not in proportion to the input level, so the gain is found by decoding (see FindGain).
constexpr double kTargetPeakDb = -0.3;
constexpr double kPeakGoodEnoughDb = 0.05;  // stop searching this close to the target
constexpr double kPeakToleranceDb = 0.15;   // never accept a peak further away than this
constexpr double kGainStepDb = 0.05;
constexpr int kGainSteps = 40;  // tries up to +-1 dB around the first correction

// xorshift64*: our own generator, because std:: distributions may differ between library versions.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed != 0 ? seed : 1) {}

  std::uint64_t Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1DULL;
  }
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }  // [0, 1)
  double Range(double lo, double hi) { return lo + (hi - lo) * Unit(); }
  bool Chance(double p) { return Unit() < p; }

 private:
  std::uint64_t state_;
};

// A die rings at a few frequencies of its own wherever it lands; where it lies between the ears
// makes the two channels differ by a hair in level and arrival time.
struct Die {
  std::array<double, 3> mode_hz;
  std::array<double, 3> mode_gain;
  double gain_left;
  double gain_right;
  int right_lag;  // samples, well under a millisecond
};

struct Hit {
  double time;   // seconds
  double level;  // relative; the whole clip is normalised afterwards
  int die;
  bool thump;  // a heavy landing that also sounds the table top
};

struct Stereo {
  std::vector<double> left = std::vector<double>(kFrames, 0.0);
  std::vector<double> right = std::vector<double>(kFrames, 0.0);
};

Die MakeDie(Random& rng) {
  Die die{};
  die.mode_hz = {rng.Range(2200, 3600), rng.Range(4200, 6000), rng.Range(6400, 8800)};
  die.mode_gain = {rng.Range(0.6, 1.0), rng.Range(0.4, 0.9), rng.Range(0.25, 0.6)};
  const double pan = rng.Range(-1.0, 1.0);
  die.gain_left = 1.0 - 0.04 * std::max(pan, 0.0);
  die.gain_right = 1.0 - 0.04 * std::max(-pan, 0.0);
  die.right_lag = static_cast<int>(std::lround(rng.Range(0.0, 8.0)));
  return die;
}

// One die tumbling to rest: each landing is quieter than the last and the gaps between them grow,
// with enough jitter that no two throws tick alike.
void Tumble(std::vector<Hit>& hits, Random& rng, int die, double start, double end, double level,
            double interval, double thump_chance) {
  double t = start;
  double a = level;
  double gap = interval;
  while (t < end && a > 0.03) {
    hits.push_back({t, a * rng.Range(0.75, 1.0), die, rng.Chance(thump_chance)});
    // An edge touches down a moment before the face: a weaker second tick right behind the first.
    if (rng.Chance(0.3)) {
      const double t2 = t + rng.Range(0.0015, 0.006);
      if (t2 < end) hits.push_back({t2, a * rng.Range(0.3, 0.6), die, false});
    }
    t += gap * rng.Range(0.6, 1.4);
    gap *= rng.Range(1.1, 1.3);
    a *= rng.Range(0.7, 0.88);
    thump_chance *= 0.5;  // only the first heavy landings reach the table
  }
}

void AddHit(Stereo& out, const Hit& hit, const Die& die, Random& rng) {
  // The contact itself: a burst of differentiated noise, so it is bright rather than hissy, gone
  // within a millisecond or two.
  const double click_tau = rng.Range(0.00025, 0.0006) * kRate;
  const double click_gain = hit.level * rng.Range(0.4, 0.7);
  // The ringing body of the die: damped sinusoids, each landing a touch off the die's own pitch.
  struct Mode {
    double omega, tau, gain, phase;
  };
  std::array<Mode, 3> modes{};
  for (std::size_t k = 0; k < modes.size(); ++k) {
    const double hz = die.mode_hz[k] * rng.Range(0.985, 1.015);
    modes[k] = {2.0 * std::numbers::pi * hz / kRate,
                rng.Range(0.0015, 0.005) * std::sqrt(3000.0 / hz) * kRate,
                hit.level * die.mode_gain[k] * rng.Range(0.6, 1.0), rng.Range(0.0, 0.6)};
  }
  Mode table{};
  if (hit.thump) {
    table = {2.0 * std::numbers::pi * rng.Range(110, 220) / kRate, rng.Range(0.010, 0.018) * kRate,
             hit.level * rng.Range(0.2, 0.35), 0.0};
  }

  // Long enough for every part to fall below -100 dB of its start.
  double longest = click_tau;
  for (const Mode& m : modes) longest = std::max(longest, m.tau);
  if (hit.thump) longest = std::max(longest, table.tau);
  const long length = static_cast<long>(std::ceil(11.6 * longest));

  const long start = std::lround(hit.time * kRate);
  double previous_noise = 0.0;
  for (long i = 0; i < length; ++i) {
    const double n = static_cast<double>(i);
    const double noise = rng.Range(-1.0, 1.0);
    double s = click_gain * (noise - previous_noise) * 0.5 * std::exp(-n / click_tau);
    previous_noise = noise;
    for (const Mode& m : modes) s += m.gain * std::exp(-n / m.tau) * std::sin(m.omega * n + m.phase);
    if (hit.thump) s += table.gain * std::exp(-n / table.tau) * std::sin(table.omega * n);

    const long l = start + i;
    const long r = start + i + die.right_lag;
    if (l >= 0 && l < kFrames) out.left[l] += die.gain_left * s;
    if (r >= 0 && r < kFrames) out.right[r] += die.gain_right * s;
  }
}

// The first die lands this far into the clip: a LAUNCH is heard at once, and the first click stays
// clear of the stream's very first samples.
constexpr double kFirstLanding = 0.002;

// The whole throw: three dice land and skitter (from the first landing to 0.56 s), fly off the tray
// wall and land again (0.95-1.4 s), and one settles with a last few ticks near 1.7 s. Silence after
// 1.85 s. Every time below is given from where the throw was first laid out, 98 ms later.
Stereo Synthesise() {
  const auto at = [](double laid_out) { return laid_out - 0.100 + kFirstLanding; };
  Random rng(kSeed);
  std::array<Die, 3> dice{MakeDie(rng), MakeDie(rng), MakeDie(rng)};

  std::vector<Hit> hits;
  const std::array<double, 3> first_levels{1.0, 0.9, 0.8};
  for (int d = 0; d < 3; ++d) {
    const double start = at(d == 0 ? 0.100 : 0.100 + rng.Range(0.006, 0.03));
    Tumble(hits, rng, d, start, at(0.66), first_levels[d], rng.Range(0.03, 0.045), 0.9);
  }
  const std::array<double, 3> second_levels{0.8, 0.7, 0.6};
  for (int d = 0; d < 3; ++d) {
    const double start = at(d == 0 ? 1.050 : 1.050 + rng.Range(0.005, 0.025));
    Tumble(hits, rng, d, start, at(1.48), second_levels[d], rng.Range(0.02, 0.03), 0.6);
  }
  for (double t : {1.770, 1.800, 1.835}) {
    hits.push_back({at(t) + rng.Range(-0.004, 0.004), rng.Range(0.04, 0.08), 0, false});
  }

  Stereo out;
  for (const Hit& hit : hits) AddHit(out, hit, dice[static_cast<std::size_t>(hit.die)], rng);

  double peak = 0.0;
  for (long i = 0; i < kFrames; ++i) {
    peak = std::max({peak, std::fabs(out.left[i]), std::fabs(out.right[i])});
  }
  for (long i = 0; i < kFrames; ++i) {
    out.left[i] /= peak;
    out.right[i] /= peak;
  }
  return out;
}

struct Packet {
  std::vector<unsigned char> data;
  ogg_int64_t granulepos;
  ogg_int64_t packetno;
  bool bos;
  bool eos;
};

Packet Copy(const ogg_packet& op) {
  return {std::vector<unsigned char>(op.packet, op.packet + op.bytes), op.granulepos, op.packetno,
          op.b_o_s != 0, op.e_o_s != 0};
}

ogg_packet View(Packet& p) {
  ogg_packet op{};
  op.packet = p.data.data();
  op.bytes = static_cast<long>(p.data.size());
  op.b_o_s = p.bos ? 1 : 0;
  op.e_o_s = p.eos ? 1 : 0;
  op.granulepos = p.granulepos;
  op.packetno = p.packetno;
  return op;
}

struct Encoded {
  std::vector<Packet> headers;
  std::vector<Packet> audio;
};

// Releases libvorbis state in reverse order of setup, on every path out.
struct VorbisState {
  vorbis_info info;
  vorbis_comment comment;
  vorbis_dsp_state dsp;
  vorbis_block block;
  bool dsp_ready = false;
  bool block_ready = false;

  VorbisState() {
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
  }
  ~VorbisState() {
    if (block_ready) vorbis_block_clear(&block);
    if (dsp_ready) vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
  }
  VorbisState(const VorbisState&) = delete;
  VorbisState& operator=(const VorbisState&) = delete;
};

bool Encode(const Stereo& signal, double gain, Encoded& out, std::string& error) {
  out = {};
  VorbisState v;
  // Nominal bitrate only: the upper and lower limits stay unset.
  if (vorbis_encode_init(&v.info, kChannels, kRate, -1, kNominalBitrate, -1) != 0) {
    error = "the Vorbis encoder refused 2 channels at 44100 Hz, 128 kbit/s";
    return false;
  }
  vorbis_comment_add(&v.comment, "Tumblora roll");
  vorbis_comment_add_tag(&v.comment, "DATE", "2026");
  vorbis_comment_add_tag(&v.comment, "ENGINEER", "Tumblora");
  if (vorbis_analysis_init(&v.dsp, &v.info) != 0) {
    error = "could not start the Vorbis encoder";
    return false;
  }
  v.dsp_ready = true;
  if (vorbis_block_init(&v.dsp, &v.block) != 0) {
    error = "could not start the Vorbis encoder";
    return false;
  }
  v.block_ready = true;

  ogg_packet id, comments, books;
  if (vorbis_analysis_headerout(&v.dsp, &v.comment, &id, &comments, &books) != 0) {
    error = "could not write the Vorbis headers";
    return false;
  }
  out.headers = {Copy(id), Copy(comments), Copy(books)};

  auto drain = [&]() -> bool {
    while (vorbis_analysis_blockout(&v.dsp, &v.block) == 1) {
      if (vorbis_analysis(&v.block, nullptr) != 0 || vorbis_bitrate_addblock(&v.block) != 0) {
        return false;
      }
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&v.dsp, &op) == 1) out.audio.push_back(Copy(op));
    }
    return true;
  };

  constexpr long kChunk = 1024;
  for (long done = 0; done < kFrames;) {
    const long n = std::min(kChunk, kFrames - done);
    float** buffer = vorbis_analysis_buffer(&v.dsp, static_cast<int>(n));
    for (long i = 0; i < n; ++i) {
      buffer[0][i] = static_cast<float>(gain * signal.left[done + i]);
      buffer[1][i] = static_cast<float>(gain * signal.right[done + i]);
    }
    vorbis_analysis_wrote(&v.dsp, static_cast<int>(n));
    done += n;
    if (!drain()) {
      error = "the Vorbis encoder failed on the audio";
      return false;
    }
  }
  vorbis_analysis_wrote(&v.dsp, 0);  // end of stream: the last packet carries the exact length
  if (!drain()) {
    error = "the Vorbis encoder failed on the audio";
    return false;
  }
  if (out.audio.empty() || !out.audio.back().eos || out.audio.back().granulepos != kFrames) {
    error = "the Vorbis encoder did not end the stream at frame " + std::to_string(kFrames);
    return false;
  }
  return true;
}

// Decodes the packets the way a player will, to see where the loudest sample really lands.
bool DecodedPeak(Encoded& encoded, double& peak, std::string& error) {
  VorbisState v;
  for (Packet& p : encoded.headers) {
    ogg_packet op = View(p);
    if (vorbis_synthesis_headerin(&v.info, &v.comment, &op) != 0) {
      error = "the encoder's own headers do not decode";
      return false;
    }
  }
  if (vorbis_synthesis_init(&v.dsp, &v.info) != 0) {
    error = "could not start the Vorbis decoder";
    return false;
  }
  v.dsp_ready = true;
  if (vorbis_block_init(&v.dsp, &v.block) != 0) {
    error = "could not start the Vorbis decoder";
    return false;
  }
  v.block_ready = true;

  long frames = 0;
  peak = 0.0;
  for (Packet& p : encoded.audio) {
    ogg_packet op = View(p);
    if (vorbis_synthesis(&v.block, &op) != 0 || vorbis_synthesis_blockin(&v.dsp, &v.block) != 0) {
      error = "the encoder's own audio does not decode";
      return false;
    }
    float** pcm;
    int n;
    while ((n = vorbis_synthesis_pcmout(&v.dsp, &pcm)) > 0) {
      for (int i = 0; i < n; ++i) {
        peak = std::max({peak, static_cast<double>(std::fabs(pcm[0][i])),
                         static_cast<double>(std::fabs(pcm[1][i]))});
      }
      frames += n;
      vorbis_synthesis_read(&v.dsp, n);
    }
  }
  if (frames != kFrames) {
    error = "decoding gave " + std::to_string(frames) + " frames instead of " + std::to_string(kFrames);
    return false;
  }
  return true;
}

std::vector<unsigned char> Mux(Encoded& encoded, int& pages) {
  std::vector<unsigned char> bytes;
  pages = 0;
  ogg_stream_state os;
  ogg_stream_init(&os, kStreamSerial);
  ogg_page page;
  auto append = [&](const ogg_page& pg) {
    bytes.insert(bytes.end(), pg.header, pg.header + pg.header_len);
    bytes.insert(bytes.end(), pg.body, pg.body + pg.body_len);
    ++pages;
  };
  for (Packet& p : encoded.headers) {
    ogg_packet op = View(p);
    ogg_stream_packetin(&os, &op);
  }
  // The audio has to begin on a page of its own, after the headers.
  while (ogg_stream_flush(&os, &page) != 0) append(page);
  for (Packet& p : encoded.audio) {
    ogg_packet op = View(p);
    ogg_stream_packetin(&os, &op);
    while (ogg_stream_pageout(&os, &page) != 0) append(page);
  }
  while (ogg_stream_flush(&os, &page) != 0) append(page);
  ogg_stream_clear(&os);
  return bytes;
}

bool WriteFile(const char* path, const std::vector<unsigned char>& bytes, std::string& error) {
  std::FILE* f = std::fopen(path, "wb");
  if (f == nullptr) {
    error = std::string("cannot create ") + path + ": " + std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  int cause = ok ? 0 : errno;
  if (std::fclose(f) != 0 && ok) {  // a full disk may only show when the buffer is flushed
    ok = false;
    cause = errno;
  }
  if (!ok) {
    error = std::string("cannot write ") + path + ": " + std::strerror(cause);
    // A cut-off stream must not pass for the asset; devices and the like are left alone.
    std::error_code ignored;
    if (std::filesystem::is_regular_file(path, ignored)) std::filesystem::remove(path, ignored);
    return false;
  }
  return true;
}

double ToDb(double linear) { return linear > 0.0 ? 20.0 * std::log10(linear) : -999.0; }
double FromDb(double db) { return std::pow(10.0, db / 20.0); }

double PeakMissDb(double peak) { return std::fabs(ToDb(peak) - kTargetPeakDb); }

// Encodes until the decoded peak lands near the target. One proportional correction gets within a
// dB or so; past that, a small change in gain can flip how a transient is quantised and the peak
// jitters by a few tenths of a dB, so correcting again just swings to and fro. Gains near the
// corrected one are tried instead, nearest first, and the best result is kept.
bool FindGain(const Stereo& signal, Encoded& encoded, double& peak, std::string& error) {
  Encoded trial;
  double trial_peak = 0.0;
  bool have_best = false;
  auto attempt = [&](double gain) {
    if (!Encode(signal, gain, trial, error) || !DecodedPeak(trial, trial_peak, error)) return false;
    if (!have_best || PeakMissDb(trial_peak) < PeakMissDb(peak)) {
      encoded = trial;
      peak = trial_peak;
      have_best = true;
    }
    return true;
  };
  const double first = FromDb(kTargetPeakDb);  // the synthesised signal peaks at exactly 1
  if (!attempt(first)) return false;
  const double corrected = first * FromDb(kTargetPeakDb - ToDb(trial_peak));
  for (int step = 0; step <= kGainSteps && PeakMissDb(peak) > kPeakGoodEnoughDb; ++step) {
    const double offset_db = kGainStepDb * ((step + 1) / 2) * (step % 2 == 1 ? 1.0 : -1.0);
    if (!attempt(corrected * FromDb(offset_db))) return false;
  }
  if (PeakMissDb(peak) > kPeakToleranceDb) {
    char text[160];
    std::snprintf(text, sizeof text, "no gain near %.3f put the decoded peak near %.1f dBFS (closest %.2f)",
                  corrected, kTargetPeakDb, ToDb(peak));
    error = text;
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '\0') {
    std::fprintf(stderr, "usage: make_roll_sound OUTPUT.ogg\n");
    return 2;
  }
  const Stereo signal = Synthesise();

  std::string error;
  Encoded encoded;
  double peak = 0.0;
  if (!FindGain(signal, encoded, peak, error)) {
    std::fprintf(stderr, "make_roll_sound: %s\n", error.c_str());
    return 1;
  }

  int pages = 0;
  const std::vector<unsigned char> bytes = Mux(encoded, pages);
  if (!WriteFile(argv[1], bytes, error)) {
    std::fprintf(stderr, "make_roll_sound: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s: %zu bytes, %d pages, %ld frames, decoded peak %.2f dBFS\n", argv[1], bytes.size(),
              pages, kFrames, ToDb(peak));
  return 0;
}
