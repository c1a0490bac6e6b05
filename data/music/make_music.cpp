// The slideshow's default track: a minute of our own music, written as Ogg
// Vorbis. A four-chord progression played as soft plucked arpeggios over a
// bass, the same every build (no randomness).
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 60;
constexpr double kPi = 3.14159265358979323846;

// Equal temperament from A at 440 Hz, MIDI note 69: twelve notes down halve the frequency, so 57
// gives 220.
double Note(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// A plucked tone: a few harmonics under a fast attack and an exponential fall.
void Pluck(std::vector<float>& left, std::vector<float>& right, double start, double length, int midi, double gain,
           double pan) {
  const double f = Note(midi);
  const long first = static_cast<long>(start * kRate);
  const long count = static_cast<long>(length * kRate);
  // The second condition cuts off a tone that would ring past the end of the track.
  for (long i = 0; i < count && first + i < static_cast<long>(left.size()); ++i) {
    const double t = static_cast<double>(i) / kRate;
    // The level climbs from 0 over 8 ms, which avoids a click at the start, and has fallen to
    // exp(-3.2), about 4 percent, when the tone ends.
    const double env = std::min(1.0, t / 0.008) * std::exp(-3.2 * t / length);
    const double v = std::sin(2 * kPi * f * t) + 0.35 * std::sin(4 * kPi * f * t) + 0.12 * std::sin(6 * kPi * f * t);
    const double s = gain * env * v;
    // Added to what is there, so overlapping tones mix. A pan of 0 is all left, 1 all right, and
    // the two shares add up to the full gain.
    left[first + i] += static_cast<float>(s * (1.0 - pan));
    right[first + i] += static_cast<float>(s * pan);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_music OUT.ogg\n");
    return 2;
  }
  const long frames = static_cast<long>(kRate) * kSeconds;
  std::vector<float> left(frames, 0.0f), right(frames, 0.0f);
  // C, G, A minor, F: root notes and the chord tones above them.
  const int roots[] = {48, 43, 45, 41};
  // Row by row in step with roots; both are indexed by the same chord number.
  const int chords[][4] = {{60, 64, 67, 72}, {59, 62, 67, 71}, {60, 64, 69, 72}, {60, 65, 69, 72}};
  const double bar = 2.4;  // seconds a chord
  const int pattern[] = {0, 1, 2, 3, 2, 1, 2, 3};
  // 60 / 2.4 gives 25 bars, so the four chords go round six times and the track ends on the first
  // one.
  for (int b = 0; b * bar < kSeconds; ++b) {
    const int c = b % 4;
    const double t0 = b * bar;
    Pluck(left, right, t0, bar, roots[c], 0.22, 0.45);
    Pluck(left, right, t0 + bar / 2, bar / 2, roots[c] + 12, 0.12, 0.5);
    for (int k = 0; k < 8; ++k) {
      // Every second group of eight bars plays an octave higher: bars 8 to 15, and again the last
      // bar, 24.
      const int midi = chords[c][pattern[k]] + ((b / 8) % 2 ? 12 : 0);
      // Notes start 0.3 seconds apart but last 1.2, so they ring into each other, switching sides
      // as they go.
      Pluck(left, right, t0 + k * bar / 8, bar / 2, midi, 0.09, k % 2 ? 0.35 : 0.65);
    }
  }
  // Fade the last two seconds, then keep the peak under full scale.
  const long fade = 2L * kRate;
  float peak = 0.0f;
  for (long i = 0; i < frames; ++i) {
    if (i > frames - fade) {
      const float g = static_cast<float>(frames - i) / fade;
      left[i] *= g;
      right[i] *= g;
    }
    // Measured after the fade, on the samples as they will be heard.
    peak = std::max(peak, std::max(std::fabs(left[i]), std::fabs(right[i])));
  }
  // Brings the loudest sample to 0.8; silence keeps a factor of 1 and avoids a division by zero.
  const float norm = peak > 0.0f ? 0.8f / peak : 1.0f;

  FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, 2, kRate, 0.3f) != 0) return 1;
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "TITLE", "Lilac");
  vorbis_comment_add_tag(&vc, "ARTIST", "Quorvane");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  // A fixed stream serial number keeps the output the same from build to build.
  ogg_stream_init(&os, 20240101);
  ogg_packet header, comm, code;
  vorbis_analysis_headerout(&vd, &vc, &header, &comm, &code);
  // Vorbis requires the three headers first and in this order: identification, comments,
  // codebooks.
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comm);
  ogg_stream_packetin(&os, &code);
  ogg_page og;
  // Flushing forces the headers out even if a page is not full, so the audio starts on a fresh
  // page as Vorbis in Ogg requires.
  while (ogg_stream_flush(&os, &og)) {
    std::fwrite(og.header, 1, og.header_len, out);
    std::fwrite(og.body, 1, og.body_len, out);
  }
  long done = 0;
  bool eos = false;
  while (!eos) {
    // The last piece is shorter: 2,646,000 frames make 645 pieces of 4096 and one of 4080. The
    // round after that has n at 0.
    const long n = std::min(4096L, frames - done);
    float** buffer = vorbis_analysis_buffer(&vd, 4096);
    for (long i = 0; i < n; ++i) {
      buffer[0][i] = left[done + i] * norm;
      buffer[1][i] = right[done + i] * norm;
    }
    vorbis_analysis_wrote(&vd, static_cast<int>(n));  // 0 at the end marks the last block
    done += n;
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        // Hands over a page once it is full or the stream ends; until then the packets wait in the
        // stream.
        while (!eos && ogg_stream_pageout(&os, &og)) {
          std::fwrite(og.header, 1, og.header_len, out);
          std::fwrite(og.body, 1, og.body_len, out);
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
    if (n == 0) break;
  }
  ogg_stream_clear(&os);
  // Cleared in reverse order of setup, as the later objects refer to the earlier ones; vi goes
  // last.
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  // Closing writes out what is still buffered, so a failure at that point, such as a full disk,
  // gives exit code 1.
  return std::fclose(out) == 0 ? 0 : 1;
}
