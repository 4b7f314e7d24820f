include n25.e
