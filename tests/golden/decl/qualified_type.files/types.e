global type small(integer n)
    return n < 10
end type
