#pragma once

// Quantisation of a part: ml_quantizer_mode as the device holds it,
// QuantizeType as songs store it. Both use the same numbers.
struct MivuQuantize
{
    enum ml_quantizer_mode : int
    {
        ML_QUANTIZER_MODE_OFF = 0,
        ML_QUANTIZER_MODE_GRID = 1,
        ML_QUANTIZER_MODE_GROOVE = 2
    };

    enum QuantizeType : int
    {
        off = 0,
        grid = 1,
        groove = 2
    };
};
