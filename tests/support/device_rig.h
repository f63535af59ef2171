// The software device as the device tests open it: a target of the asked size with a 16-bit Z
// buffer attached, the device on it and one viewport added (not yet set). A fixture derives from
// it beside ::testing::Test, calls OpenDevice in SetUp and CloseDevice in TearDown; a failed step
// is a fatal test failure.
#pragma once

#include <gtest/gtest.h>

#include "host/host_d3d.h"

struct DeviceRig {
    HostDirectDraw* dd = nullptr;
    HostD3D* d3d = nullptr;
    HostSurface* target = nullptr;
    HostSurface* zbuffer = nullptr;
    HostDevice* device = nullptr;
    HostViewport* viewport = nullptr;
    HostDriverId id{};

    void OpenDevice(int width, int height)
    {
        host_d3d_configure(nullptr);
        host_ddraw_set_video_memory(0);
        ASSERT_EQ(host_ddraw_create(nullptr, &dd), kHostOk);
        ASSERT_EQ(host_d3d_create(dd, &d3d), kHostOk);
        host_d3d_enum_devices(
            d3d,
            [](const HostDriverId* i, const char*, const char*, const HostDeviceDesc*, const HostDeviceDesc*,
               void* ctx) {
                *static_cast<HostDriverId*>(ctx) = *i;
                return 1;
            },
            &id);
        HostSurfaceDesc desc{};
        desc.flags = kSdCaps | kSdWidth | kSdHeight;
        desc.caps = kCapsOffscreen | kCaps3DDevice | kCapsVideoMemory;
        desc.width = width;
        desc.height = height;
        ASSERT_EQ(host_ddraw_create_surface(dd, &desc, &target), kHostOk);
        desc.flags |= kSdZBufferBitDepth;
        desc.caps = kCapsZBuffer | kCapsVideoMemory;
        desc.zbuffer_bit_depth = 16;
        ASSERT_EQ(host_ddraw_create_surface(dd, &desc, &zbuffer), kHostOk);
        ASSERT_EQ(host_surface_add_attached(target, zbuffer), kHostOk);
        ASSERT_EQ(host_surface_query_device(target, &id, &device), kHostOk);
        ASSERT_EQ(host_d3d_create_viewport(d3d, &viewport), kHostOk);
        ASSERT_EQ(host_device_add_viewport(device, viewport), kHostOk);
    }

    void CloseDevice()
    {
        host_viewport_release(viewport);
        host_device_release(device);
        host_surface_release(zbuffer);
        host_surface_release(target);
        host_d3d_release(d3d);
        host_ddraw_release(dd);
        host_d3d_configure(nullptr);
    }
};
