// A board cell: column x (0 at the left) and row y (0 at the bottom).
#pragma once

struct Matrix {
    int x;
    int y;
    Matrix() : x(-1), y(-1) {}
    Matrix(int col, int row) : x(col), y(row) {}
    bool operator==(const Matrix&) const = default;
};
