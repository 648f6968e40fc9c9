#pragma once

/** Samples of delay memory per channel: 6 s at 192 kHz, plus room for the loop seam's 1,000-sample blend. */
inline constexpr int delayMemoryLength = 1152000 + 1001;

/** Samples of memory per channel of the modulation line: 30 ms at 192 kHz, plus one. */
inline constexpr int modulationMemoryLength = 5760 + 1;
