// The rasteriser's triangles built for AVX2, chosen at run time where the processor has it.
#include "host/host_d3d_raster_kernels.h"

#if VH_RASTER_AVX2
namespace raster_kernels {

template <unsigned F>
[[gnu::target("avx2")]] void triangle_avx2(const TriangleContext& ctx, const HostTLVertex& a, const HostTLVertex& b,
                                           const HostTLVertex& c)
{
    triangle_body<F, true>(ctx, a, b, c);
}

template <unsigned... I>
constexpr TriangleTable make_triangle_table_avx2(std::integer_sequence<unsigned, I...>)
{
    return TriangleTable{&triangle_avx2<I>...};
}

const TriangleTable kTrianglesAvx2 = make_triangle_table_avx2(std::make_integer_sequence<unsigned, kKindCount>{});

}  // namespace raster_kernels
#endif
