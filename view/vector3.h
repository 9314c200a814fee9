#pragma once

// A three-component vector of single-precision floats: points and directions of the world,
// with x and z across the ground and y up.
struct Vector3 {
    float x;
    float y;
    float z;

    Vector3();
    Vector3(float x, float y, float z);

    void Set(float x, float y, float z);
    // This vector on the left: a.Cross(b) is a x b, right-handed.
    Vector3 Cross(const Vector3& other) const;
    float Length() const;
    // The unit vector in the same direction; the zero vector has no direction and stays zero.
    Vector3 Normalized() const;
};

Vector3 operator+(const Vector3& a, const Vector3& b);
Vector3 operator-(const Vector3& a, const Vector3& b);
