// Plain functions for the Direct3D side: record initialisers, matrix builders,
// matrix and point arithmetic, vectors and quaternions. Matrices are row-major
// with points as row vectors multiplied from the left.
#pragma once

#include "platform/D3D.h"

#include <cstddef>

// Description initialisers (each zeroes the record first).
void InitDeviceDesc(D3DDEVICEDESC* desc);
void PrepareSurfaceDesc(DDSURFACEDESC2* desc, DWORD flags, DWORD caps);
void InitViewport(D3DVIEWPORT2* viewport, DWORD x, DWORD y, DWORD width, DWORD height);
void InitMaterial(D3DMATERIAL* material, float r, float g, float b);
void InitLight(D3DLIGHT* light, D3DLIGHTTYPE type, float x, float y, float z);

// Device functions.
DWORD GetDeviceMemoryType(IDirect3DDevice3* device);
IDirectDraw4* GetDirectDrawFromDevice(IDirect3DDevice3* device);
DWORD GetDisplayBitDepth(IDirectDraw4* directDraw);

// Matrix builders: 0, or E_INVALIDARG for degenerate input (the output is not written).
void MakeIdentityMatrix(D3DMATRIX* m);
HRESULT MakeLookAtMatrix(D3DMATRIX* m, const D3DVECTOR& eye, const D3DVECTOR& target, const D3DVECTOR& up);
HRESULT MakeProjectionMatrix(D3DMATRIX* m, float fieldOfView, float aspect, float nearZ, float farZ);
void MakeRotationXMatrix(D3DMATRIX* m, float angle);
void MakeRotationYMatrix(D3DMATRIX* m, float angle);
void MakeRotationZMatrix(D3DMATRIX* m, float angle);
void MakeAxisRotationMatrix(D3DMATRIX* m, const D3DVECTOR& axis, float angle);

// out_ij = sum over k of a_kj * b_ik; out may be a or b.
void MultiplyMatrix(D3DMATRIX* out, const D3DMATRIX& a, const D3DMATRIX& b);
HRESULT InvertMatrix(D3DMATRIX* out, const D3DMATRIX& a);
// Any invertible 4 x 4 matrix (projections too), in double with partial
// pivoting; E_INVALIDARG for a singular one (the output is not written).
HRESULT InvertMatrixFull(D3DMATRIX* out, const D3DMATRIX& a);
// The same in double throughout: false for a singular matrix.
bool InvertMatrix4(const double in[4][4], double out[4][4]);
HRESULT TransformPoint(D3DVECTOR* out, const D3DVECTOR& point, const D3DMATRIX& m);
HRESULT TransformPointPair(D3DVECTOR out[2], const D3DVECTOR points[2], const D3DMATRIX& m);
HRESULT TransformPointTwice(D3DVECTOR* out, const D3DVECTOR& point, const D3DMATRIX& m);

// Vectors.
D3DVECTOR VecSub(const D3DVECTOR& a, const D3DVECTOR& b);
D3DVECTOR VecScale(float s, const D3DVECTOR& v);
D3DVECTOR VecDivide(const D3DVECTOR& v, float s);
float VecSquaredLength(const D3DVECTOR& v);
float VecLength(const D3DVECTOR& v);
float VecDot(const D3DVECTOR& a, const D3DVECTOR& b);
D3DVECTOR VecCross(const D3DVECTOR& a, const D3DVECTOR& b);
D3DVECTOR VecNormalize(const D3DVECTOR& v);
float VecComponent(const D3DVECTOR& v, int index);

// Quaternions (x, y, z, w).
void QuaternionFromAxisAngle(float* x, float* y, float* z, float* w, const D3DVECTOR& axis, float angle);
void AxisAngleFromQuaternion(D3DVECTOR* axis, float* angle, float x, float y, float z, float w);
void QuaternionFromAngles(float* x, float* y, float* z, float* w, float yaw, float pitch, float roll);
void MatrixFromQuaternion(D3DMATRIX* m, float x, float y, float z, float w);
void QuaternionFromMatrix(float* x, float* y, float* z, float* w, D3DMATRIX* m);
void CombineQuaternions(float* x, float* y, float* z, float* w, float ax, float ay, float az, float aw, float bx,
                        float by, float bz, float bw);
void SlerpQuaternions(float* x, float* y, float* z, float* w, float ax, float ay, float az, float aw, float bx,
                      float by, float bz, float bw, float alpha);
