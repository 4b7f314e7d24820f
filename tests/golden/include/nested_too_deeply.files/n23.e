include n24.e
