#include "view/vector3.h"

#include <cmath>

Vector3::Vector3() : x(0.0f), y(0.0f), z(0.0f) {}

Vector3::Vector3(float x, float y, float z) : x(x), y(y), z(z) {}

void Vector3::Set(float newX, float newY, float newZ) {
    x = newX;
    y = newY;
    z = newZ;
}

Vector3 Vector3::Cross(const Vector3& other) const {
    return Vector3(y * other.z - z * other.y, z * other.x - x * other.z, x * other.y - y * other.x);
}

float Vector3::Length() const {
    return std::sqrt(x * x + y * y + z * z);
}

// No tolerance: any length above zero is used as it is. A zero vector would make the scale
// infinite and every component NaN, so it is handed back unchanged.
Vector3 Vector3::Normalized() const {
    float length = Length();
    if (length == 0.0f) {
        return Vector3();
    }
    float scale = 1.0f / length;
    return Vector3(x * scale, y * scale, z * scale);
}

Vector3 operator+(const Vector3& a, const Vector3& b) {
    return Vector3(a.x + b.x, a.y + b.y, a.z + b.z);
}

Vector3 operator-(const Vector3& a, const Vector3& b) {
    return Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
}
