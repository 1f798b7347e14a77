// Where each field of a voice's parameter block lies, for the GameCube and the Wii microcodes.
#include "dsp/hle/ax_voice.hpp"

namespace DSP::HLE {
namespace {

// Volume pairs fill words 9 to 26 and tails words 41 to 49 without a gap, but in different orders,
// so neither index follows from the other. Tails go by side, then by bus: aux B right is 41 + 3 *
// 1 + 2 = 46. Volumes put aux B surround (21) ahead of main surround (23).
constexpr ChannelWords kGameCubeChannels[] = {
    {kMainLeft, 9, 41},  {kMainRight, 11, 44}, {kMainSurround, 23, 47},
    {kAuxALeft, 13, 42}, {kAuxARight, 15, 45}, {kAuxASurround, 25, 48},
    {kAuxBLeft, 17, 43}, {kAuxBRight, 19, 46}, {kAuxBSurround, 21, 49},
};

// The fourth bus widens the tail stride to four: aux C right is 41 + 4 * 1 + 3 = 48. Volumes hold
// the left and right pairs of the four buses in words 10 to 25, then the four surrounds in 26 to
// 33. The remote buffers are not listed, as their words lie in wii_words.
constexpr ChannelWords kWiiChannels[] = {
    {kMainLeft, 10, 41},     {kMainRight, 12, 45},    {kMainSurround, 26, 49}, {kAuxALeft, 14, 42},
    {kAuxARight, 16, 46},    {kAuxASurround, 28, 50}, {kAuxBLeft, 18, 43},     {kAuxBRight, 20, 47},
    {kAuxBSurround, 30, 51}, {kAuxCLeft, 22, 44},     {kAuxCRight, 24, 48},    {kAuxCSurround, 32, 52},
};

}  // namespace

// Designated initializers must keep the order in which VoiceLayout declares its fields. An index
// names the first word of its field: current_address covers 61 and 62, and the coefficients run
// from 63 to 78, right up to gain.
const VoiceLayout kGameCubeVoice{.word_count = 122,
                                 .resampler = 4,
                                 .coefficient_set = 5,
                                 .active = 7,
                                 .streaming = 8,
                                 .envelope_volume = 50,
                                 .envelope_delta = 51,
                                 .loop_flag = 55,
                                 .sample_format = 56,
                                 .loop_address = 57,
                                 .end_address = 59,
                                 .current_address = 61,
                                 .adpcm_coefficients = 63,
                                 .gain = 79,
                                 .pred_scale = 80,
                                 .history1 = 81,
                                 .history2 = 82,
                                 .ratio = 83,
                                 .position_fraction = 85,
                                 .resampler_history = 86,
                                 .loop_pred_scale = 90,
                                 .loop_history1 = 91,
                                 .loop_history2 = 92,
                                 .lpf_on = 93,
                                 .lpf_state = 94,
                                 .lpf_input_coef = 95,
                                 .lpf_feedback_coef = 96,
                                 .loop_count = 97,
                                 .channels = kGameCubeChannels,
                                 .wii = false};

// From loop_flag to lpf_feedback_coef, the indices are the GameCube ones plus 5. word_count must
// match the 155-word arrays in ax_wii.cpp. The 0 in loop_count switches counting off and does not
// mean word 0, which belongs to the next block's address.
const VoiceLayout kWiiVoice{.word_count = 155,
                            .resampler = 4,
                            .coefficient_set = 5,
                            .active = 8,
                            .streaming = 9,
                            .envelope_volume = 58,
                            .envelope_delta = 59,
                            .loop_flag = 60,
                            .sample_format = 61,
                            .loop_address = 62,
                            .end_address = 64,
                            .current_address = 66,
                            .adpcm_coefficients = 68,
                            .gain = 84,
                            .pred_scale = 85,
                            .history1 = 86,
                            .history2 = 87,
                            .ratio = 88,
                            .position_fraction = 90,
                            .resampler_history = 91,
                            .loop_pred_scale = 95,
                            .loop_history1 = 96,
                            .loop_history2 = 97,
                            .lpf_on = 98,
                            .lpf_state = 99,
                            .lpf_input_coef = 100,
                            .lpf_feedback_coef = 101,
                            .loop_count = 0,
                            .channels = kWiiChannels,
                            .wii = true};

}  // namespace DSP::HLE
