/*
 * Puts the three decoder functions into the table as one set.
 */
#include "game/sound/acm.h"

#include "acm/acm_decoder.h"

void acmInstall()
{
    acmSetDecoder(AcmDecoder{acmDecoderOpen, acmDecoderRead, acmDecoderClose});
}
