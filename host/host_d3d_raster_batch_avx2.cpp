// Eight triangles set up at a time, AVX2 only, for the kinds that fill most of a frame: opaque
// triangles, textured or not, shaded or one colour, fogged or not, with any depth test and write.
// Blended and alpha-tested triangles (shots, flares, sprites: few and small) keep the one-at-a-time
// set-up; building the batch for all of them would double the rasteriser's build for little.
// Its own file so that it builds beside the single-triangle kernels.
#include "host/host_d3d_raster_kernels.h"

#if VH_RASTER_AVX2
namespace raster_kernels {

template <unsigned F>
[[gnu::target("avx2")]] void batch_avx2(const TriangleContext& ctx, const HostTLVertex* const* corners, int count)
{
    triangle_batch<F>(ctx, corners, count);
}

template <unsigned... I>
constexpr BatchTable make_batch_table_avx2(std::integer_sequence<unsigned, I...>)
{
    return BatchTable{((I & (kBlend | kAlphaTest)) == 0 ? &batch_avx2<I & ~(kBlend | kAlphaTest)> : nullptr)...};
}

const BatchTable kBatchesAvx2 = make_batch_table_avx2(std::make_integer_sequence<unsigned, kKindCount>{});

}  // namespace raster_kernels
#endif
