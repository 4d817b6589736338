! Writes the table of fixed-layout output and input cases used by the
! formatted-I/O tests, as this compiler's run-time library writes and reads
! them. Build and run once (gfortran gen_cases.f90 -o gen && ./gen) in this
! folder; it writes cases.txt (and a scratch file it deletes).
!
! Layout of cases.txt, one block per case:
!   CASE                      an output case
!   FMT <format text>
!   <items>                   one a line: I <n>, R4 <hex bits>, R8 <hex bits>,
!                             L <T|F>, A |<text>|
!   OUT
!   <records as written>      verbatim, trailing blanks kept
!   @@END
!
!   READ                      an input case
!   FMT <format text>
!   KIND <I|R4|R8|L> <count>  the list: count items of one kind
!   IN <n>                    n input records follow, each after '='
!   =<record>
!   GOT <OK|END|FAULT>
!   <items read>              as above, only when GOT OK
!   @@END
module cases_mod
  use, intrinsic :: ieee_arithmetic
  implicit none
  integer, parameter :: u = 10
  integer, parameter :: dp = kind(1d0)
  integer, parameter :: i8 = selected_int_kind(18)
  integer(i8), save :: seed = 20240601_i8
contains
  subroutine hdr(fmt)
    character(*), intent(in) :: fmt
    write(u,'(A)') 'CASE'
    write(u,'(2A)') 'FMT ', fmt
  end subroutine

  subroutine put_r8(x)
    real(dp), intent(in) :: x
    write(u,'(A,Z16.16)') 'R8 ', transfer(x, 0_i8)
  end subroutine

  subroutine put_r4(x)
    real, intent(in) :: x
    write(u,'(A,Z8.8)') 'R4 ', transfer(x, 0)
  end subroutine

  subroutine put_i(i)
    integer, intent(in) :: i
    write(u,'(A,I0)') 'I ', i
  end subroutine

  subroutine put_i8(i)
    integer(i8), intent(in) :: i
    write(u,'(A,I0)') 'I ', i
  end subroutine

  subroutine put_l(b)
    logical, intent(in) :: b
    write(u,'(A,L1)') 'L ', b
  end subroutine

  subroutine put_a(s)
    character(*), intent(in) :: s
    write(u,'(3A)') 'A |', s, '|'
  end subroutine

  subroutine out_begin()
    write(u,'(A)') 'OUT'
  end subroutine

  subroutine out_end()
    write(u,'(A)') '@@END'
  end subroutine

  subroutine r8(fmt, v)
    character(*), intent(in) :: fmt
    real(dp), intent(in) :: v(:)
    integer :: i
    call hdr(fmt)
    do i = 1, size(v)
      call put_r8(v(i))
    end do
    call out_begin()
    write(u, fmt) v
    call out_end()
  end subroutine

  subroutine r4(fmt, v)
    character(*), intent(in) :: fmt
    real, intent(in) :: v(:)
    integer :: i
    call hdr(fmt)
    do i = 1, size(v)
      call put_r4(v(i))
    end do
    call out_begin()
    write(u, fmt) v
    call out_end()
  end subroutine

  subroutine ints(fmt, v)
    character(*), intent(in) :: fmt
    integer, intent(in) :: v(:)
    integer :: i
    call hdr(fmt)
    do i = 1, size(v)
      call put_i(v(i))
    end do
    call out_begin()
    write(u, fmt) v
    call out_end()
  end subroutine

  subroutine texts(fmt, v)
    character(*), intent(in) :: fmt
    character(*), intent(in) :: v(:)
    integer :: i
    call hdr(fmt)
    do i = 1, size(v)
      call put_a(v(i))
    end do
    call out_begin()
    write(u, fmt) v
    call out_end()
  end subroutine

  subroutine logs(fmt, v)
    character(*), intent(in) :: fmt
    logical, intent(in) :: v(:)
    integer :: i
    call hdr(fmt)
    do i = 1, size(v)
      call put_l(v(i))
    end do
    call out_begin()
    write(u, fmt) v
    call out_end()
  end subroutine

  ! A write with an empty output list.
  subroutine none(fmt)
    character(*), intent(in) :: fmt
    call hdr(fmt)
    call out_begin()
    write(u, fmt)
    call out_end()
  end subroutine

  ! Deterministic pseudo-random numbers in [0,1) (64-bit LCG, top 53 bits).
  real(dp) function rnd()
    seed = seed * 6364136223846793005_i8 + 1442695040888963407_i8
    rnd = real(ishft(seed, -11), dp) / 2.0_dp**53
  end function

  ! Values of random sign, digits and decimal magnitude 10**lo .. 10**hi,
  ! with a share of short decimals and exact binary ties.
  subroutine random_values(v, lo, hi)
    real(dp), intent(out) :: v(:)
    integer, intent(in) :: lo, hi
    integer :: i, e
    real(dp) :: m
    do i = 1, size(v)
      e = lo + int(rnd() * (hi - lo + 1))
      select case (mod(i, 4))
      case (0)
        m = real(int(rnd() * 100000), dp) / 1000.0_dp   ! short decimals
      case (1)
        m = real(int(rnd() * 4096), dp) / 64.0_dp       ! exact binary ties
        e = min(max(e, -2), 4)
      case default
        m = rnd() * 10.0_dp
      end select
      v(i) = m * 10.0_dp**e
      if (rnd() < 0.3_dp) v(i) = -v(i)
    end do
  end subroutine

  subroutine rd_begin(fmt, kind, n, lines)
    character(*), intent(in) :: fmt, kind
    integer, intent(in) :: n
    character(*), intent(in) :: lines(:)
    integer :: i
    write(u,'(A)') 'READ'
    write(u,'(2A)') 'FMT ', fmt
    write(u,'(3A,I0)') 'KIND ', kind, ' ', n
    write(u,'(A,I0)') 'IN ', size(lines)
    do i = 1, size(lines)
      write(u,'(2A)') '=', trim(lines(i))
    end do
    open(20, file='gen_cases.tmp', status='replace')
    do i = 1, size(lines)
      write(20,'(A)') trim(lines(i))
    end do
    close(20)
    open(20, file='gen_cases.tmp', status='old')
  end subroutine

  subroutine rd_status(ios)
    integer, intent(in) :: ios
    close(20, status='delete')
    if (ios == 0) then
      write(u,'(A)') 'GOT OK'
    else if (ios < 0) then
      write(u,'(A)') 'GOT END'
    else
      write(u,'(A)') 'GOT FAULT'
    end if
  end subroutine

  subroutine rd_i(fmt, n, lines)
    character(*), intent(in) :: fmt
    integer, intent(in) :: n
    character(*), intent(in) :: lines(:)
    integer :: v(n), i, ios
    call rd_begin(fmt, 'I', n, lines)
    read(20, fmt, iostat=ios) v
    call rd_status(ios)
    if (ios == 0) then
      do i = 1, n
        call put_i(v(i))
      end do
    end if
    call out_end()
  end subroutine

  subroutine rd_r8(fmt, n, lines)
    character(*), intent(in) :: fmt
    integer, intent(in) :: n
    character(*), intent(in) :: lines(:)
    real(dp) :: v(n)
    integer :: i, ios
    call rd_begin(fmt, 'R8', n, lines)
    read(20, fmt, iostat=ios) v
    call rd_status(ios)
    if (ios == 0) then
      do i = 1, n
        call put_r8(v(i))
      end do
    end if
    call out_end()
  end subroutine

  subroutine rd_r4(fmt, n, lines)
    character(*), intent(in) :: fmt
    integer, intent(in) :: n
    character(*), intent(in) :: lines(:)
    real :: v(n)
    integer :: i, ios
    call rd_begin(fmt, 'R4', n, lines)
    read(20, fmt, iostat=ios) v
    call rd_status(ios)
    if (ios == 0) then
      do i = 1, n
        call put_r4(v(i))
      end do
    end if
    call out_end()
  end subroutine

  subroutine rd_l(fmt, n, lines)
    character(*), intent(in) :: fmt
    integer, intent(in) :: n
    character(*), intent(in) :: lines(:)
    logical :: v(n)
    integer :: i, ios
    call rd_begin(fmt, 'L', n, lines)
    read(20, fmt, iostat=ios) v
    call rd_status(ios)
    if (ios == 0) then
      do i = 1, n
        call put_l(v(i))
      end do
    end if
    call out_end()
  end subroutine
end module

program gen_cases
  use cases_mod
  implicit none
  real(dp) :: pinf, ninf, qnan, nzero, dnorm, big(200)
  real :: pinf4, qnan4, nzero4, dnorm4, small4(200), r4v(30)
  character(:), allocatable :: f
  integer :: i
  character(len=40) :: none_lines(0)

  pinf = ieee_value(1.0_dp, ieee_positive_inf)
  ninf = ieee_value(1.0_dp, ieee_negative_inf)
  qnan = ieee_value(1.0_dp, ieee_quiet_nan)
  nzero = -0.0_dp
  dnorm = tiny(1.0_dp) / 2.0_dp**50
  pinf4 = ieee_value(1.0, ieee_positive_inf)
  qnan4 = ieee_value(1.0, ieee_quiet_nan)
  nzero4 = -0.0
  dnorm4 = tiny(1.0) / 2.0**20

  open(u, file='cases.txt', status='replace')

  ! ---- integers
  call ints('(I5)', [0, 1, -1, 12345, -1234, 123456, -12345, 99999])
  call ints('(I1)', [0, 5, 10, -1])
  call ints('(I6.3)', [5, -5, 1234, -1234, 0, 123456])
  call ints('(I5.0)', [0, 1, -1])
  call ints('(I0)', [0, 7, -123, huge(0), -huge(0) - 1])
  call ints('(I0.3)', [5, -5, 0, 12345])
  call ints('(I0.0)', [0, 3])
  call ints('(3I4)', [1, 2, 3, 4, 5, 6, 7])
  call ints('(SP,I5,I5,SS,I5,S,I5)', [1, -2, 3, 4])
  call ints('(72I4)', [(i - 3, i = 1, 80)])
  call ints('(2I10)', [1024, 2])
  call hdr('(I20,I20)')
  call put_i8(huge(0_i8))
  call put_i8(-huge(0_i8) - 1_i8)
  call out_begin()
  write(u,'(I20,I20)') huge(0_i8), -huge(0_i8) - 1_i8
  call out_end()

  ! ---- fixed point
  call r8('(F5.2)', [0.125_dp, 0.375_dp, 0.625_dp, 0.135_dp, -0.125_dp, 1.005_dp, &
       99.995_dp, 99.999_dp, 100.0_dp, -9.99_dp, -10.0_dp, 0.0_dp, nzero, -0.001_dp, &
       0.001_dp, 0.004999_dp, 0.005_dp, 2.675_dp])
  call r8('(F3.0)', [2.5_dp, 3.5_dp, 0.5_dp, 1.5_dp, -2.5_dp, 0.4_dp, 9.5_dp, 99.5_dp, &
       -0.5_dp, 0.0_dp])
  call r8('(F1.0)', [0.5_dp, 0.4_dp, 1.0_dp, 0.0_dp])
  call r8('(F2.0)', [0.4_dp, -0.4_dp, 5.0_dp, 9.7_dp, 0.0_dp])
  call r8('(F4.0)', [-0.4_dp, 0.6_dp])
  call r8('(F4.3)', [0.5_dp, -0.5_dp, 0.0_dp, 0.9995_dp, 0.9994_dp, 1.0_dp])
  call r8('(F5.3)', [0.5_dp, -0.5_dp, -0.0005_dp, 0.0005_dp, 0.00049_dp, 0.0625_dp])
  call r8('(F6.1)', [0.05_dp, 0.25_dp, 0.35_dp, 0.45_dp, -0.25_dp, 1234.5_dp, 12345.5_dp])
  call r8('(F0.3)', [0.5_dp, -0.5_dp, 1.5_dp, -1.5_dp, 0.0_dp, nzero, 1234.5678_dp, 1.0e10_dp])
  call r8('(F0.0)', [0.0_dp, 0.4_dp, -0.4_dp, 12.5_dp, 13.5_dp])
  call r8('(F0.2)', [1.0e22_dp, 0.001_dp])
  call r8('(F12.2)', [1.0e10_dp, 1.0e11_dp, -1.0e9_dp, -1.0e8_dp])
  call r8('(F12.4)', [86400.0_dp, 0.00005_dp, 0.00015_dp, 1.0e-10_dp, -1.0e-10_dp])
  call r8('(F30.25)', [0.1_dp])
  call r8('(F8.3)', [huge(1.0_dp), tiny(1.0_dp), 1.0e-300_dp, pinf, ninf, qnan])
  call r8('(F9.2)', [ninf, pinf])
  call r8('(F3.2)', [ninf, pinf, qnan])
  call r8('(F4.2)', [ninf])
  call r8('(F2.2)', [qnan, pinf])
  call r8('(SP,F3.2,F8.2,F9.2)', [pinf, pinf, pinf])
  call r8('(F0.2)', [ninf, pinf, qnan])
  call r8('(SP,F8.2,SS,F8.2)', [1.5_dp, 1.5_dp])
  call r8('(SP,F4.2,F5.2)', [0.5_dp, 0.5_dp])
  call r8('(1PF10.3)', [1.5_dp, -0.0125_dp, 1234.5_dp, 0.0_dp])
  call r8('(-2PF10.4)', [123.456_dp, 0.5_dp])
  call r8('(-5PF10.4)', [123.456_dp, 125.0_dp, 135.0_dp, 150000.0_dp])
  call r8('(3PF10.4)', [123.456_dp, 0.0123_dp])
  call r8('(2PF8.2,0PF8.2)', [0.125_dp, 0.125_dp])
  call r4('(F10.4)', [0.1, 1.00005, 3.14159265, -2.7182817, 1.0e-5, 123456.789, huge(1.0)])
  call r4('(F20.15)', [0.1, 1.0 / 3.0])
  call r4('(F30.25)', [0.1])
  call r4('(F8.3)', [pinf4, qnan4, nzero4, dnorm4])

  ! ---- exponent forms
  call r8('(E12.4)', [0.0_dp, nzero, 1.0_dp, -1.0_dp, 0.5_dp, 1234.5_dp, 1235.5_dp, &
       9.99995_dp, 1.0e-100_dp, 1.0e-101_dp, 1.0e100_dp, 1.0e200_dp, huge(1.0_dp), &
       tiny(1.0_dp), dnorm, pinf, ninf, qnan, 99.0_dp, -99.0_dp, 0.12345_dp])
  call r8('(E10.4)', [0.5_dp, -0.5_dp, 1.0_dp, -1.0_dp, 0.0_dp, nzero])
  call r8('(E9.4)', [0.5_dp, -0.5_dp, 1.0e-101_dp])
  call r8('(E8.1)', [0.96_dp, -0.96_dp, 0.94_dp])
  call r8('(E7.1)', [-0.96_dp, 0.96_dp])
  call r8('(E12.3)', [0.12345_dp, 0.1255_dp, 0.1245_dp, 9.9996_dp])
  call r8('(E14.6)', [-0.05_dp, 1.0_dp / 3.0_dp])
  call r8('(E12.7)', [12345.6_dp, -12345.6_dp])
  call r8('(E12.4E3)', [1.0e-100_dp, 1.5_dp, 1.0e-5_dp, 0.0_dp])
  call r8('(E12.4E1)', [1.0e-10_dp, 1.0e-11_dp, 1.0_dp])
  call r8('(E15.6E4)', [1.0e300_dp, -1.0e-300_dp])
  call r8('(E10.3E1)', [1.0e9_dp, 1.0e10_dp])
  call r8('(1PE12.4)', [1.5_dp, 1234.5_dp, -0.001_dp, 0.0_dp, 1.0e-100_dp, 1.0e100_dp, 9.99995_dp])
  call r8('(2PE12.4)', [1.5_dp, -1.5_dp, 0.0_dp])
  call r8('(5PE12.4)', [1.0_dp, 0.0_dp])
  call r8('(-2PE12.4)', [1.0_dp, 0.0_dp, 1234.5_dp])
  call r8('(-3PE12.4)', [1.0_dp])
  call r8('(2PE10.4)', [-1.5_dp])
  call r8('(-2PE10.4)', [-1.5_dp])
  call r8('(-2PE9.4)', [-1.5_dp])
  call r8('(1PE10.0)', [1234.5_dp])
  call r8('(E40.30)', [0.1_dp])
  call r4('(E40.30)', [0.1])
  call r8('(E0.3)', [1.5_dp, -1.5e-5_dp, 0.0_dp, 1.5e20_dp])
  call r8('(E0.3E3)', [1.5e-5_dp])
  call r8('(D12.4)', [1.5_dp, 1.0e-101_dp, -2.5e10_dp])
  call r8('(1PD14.5)', [1.5_dp])
  call r8('(ES12.4)', [0.1_dp, 0.0_dp, 1234.5_dp, -1.0e-5_dp, 1.0e100_dp, 1.0e-101_dp, &
       9.99995_dp, nzero])
  call r8('(ES9.4)', [0.1_dp])
  call r8('(ES10.0)', [1234.5_dp])
  call r8('(ES0.3)', [1.5_dp, 1.5e5_dp, 1.5e-5_dp])
  call r8('(ES12.3E3)', [1.5e-7_dp])
  call r8('(2PES12.4)', [1.5_dp])
  call r8('(SP,E12.4,ES12.4)', [1.5_dp, 1.5_dp])
  call r4('(E14.7)', [0.1, 1.0 / 3.0, huge(1.0), tiny(1.0), dnorm4, -1.0e-7])
  call r4('(ES15.7)', [0.1, 1.0 / 3.0, 1.0e20])
  call r4('(E12.4)', [pinf4, -pinf4, qnan4, nzero4])

  ! ---- generalized form
  call r8('(G12.4)', [0.0_dp, nzero, 9.9996_dp, 0.09999_dp, 0.099996_dp, 0.1_dp, 1.0_dp, &
       1.5_dp, 123.45_dp, 1234.5_dp, 9999.4_dp, 9999.6_dp, 1.0e5_dp, 1.0e-5_dp, -1.5_dp, &
       pinf, qnan])
  call r8('(G10.4)', [-1.5_dp, 1.5e10_dp, 9999.6_dp, 9999.4_dp, 0.1_dp, 0.0999_dp])
  call r8('(G9.4)', [-1.5_dp, 1.5_dp, 0.5_dp])
  call r8('(G5.1)', [0.5_dp, 0.0_dp, 5.0_dp])
  call r8('(G12.4E3)', [1.5_dp, 1.5e-7_dp])
  call r8('(2PG12.4)', [1.5_dp, 1.5e7_dp])
  call r8('(G14.6)', [100000.0_dp, 999999.5_dp, 999999.4_dp, 1000000.0_dp, 0.1_dp])
  call r8('(G15.7)', [2.0_dp / 3.0_dp])
  call r4('(G15.7)', [1.0 / 3.0, 1.0e-3, 1.0e7])
  call r8('(G0)', [1234.5_dp, 1.5e20_dp, 1.5e-20_dp, 0.0_dp, -0.5_dp, 0.1_dp])
  call r4('(G0)', [1234.5, 0.1, -0.5, 1.5e20])
  call r8('(G0.3)', [1.5_dp, 0.0_dp, 1.5e10_dp, 0.05_dp])
  call ints('(G12.4)', [17, -5])
  call ints('(G0)', [17, -5])
  call logs('(G5.2)', [.true.])
  call logs('(G0)', [.false.])
  call texts('(G6.2)', ['ab'])
  call texts('(G0)', ['ab'])

  ! ---- text and logicals
  call texts('(A)', ['abc'])
  call texts('(A)', ['ab  '])
  call texts('(A5)', ['abc'])
  call texts('(A2)', ['abc'])
  call texts('(A3)', ['abc'])
  call texts('(A80)', [' WAVE DISSIPATION, (M/S)**3 '])
  call texts('(2A4)', ['ab   ', 'cdefg'])
  call logs('(L1)', [.true., .false.])
  call logs('(L3)', [.true.])
  call logs('(L0)', [.true.])
  call logs('(2L2)', [.true., .false., .true.])

  ! ---- literals, positioning, record control
  call none("('it''s',""q""""x"")")
  call none('("a''b")')
  call none("('hello')")
  call none("('a',T10,'b',TL5,'c',TR2,'d')")
  call none('(5HHELLO,2H x)')
  call none('(I5)')
  call none("('abc',I5,'def')")
  call none("(5X,'a')")
  call none("('a',5X)")
  call none("('a',/,'b')")
  call none("(/)")
  call none("()")
  f = "(' N =',I10,5X,'TIMEDAY =',F12.4)"
  call hdr(f)
  call put_i(5)
  call put_r8(1.25_dp)
  call out_begin()
  write(u, f) 5, 1.25_dp
  call out_end()
  call texts('(A,TR3,A,TL2,A)', ['abc', 'd  ', 'xy '])
  call ints('(T5,I2,T1,I2)', [1, 2])
  call ints('(I3,5X)', [1])
  call ints('(I3,5X,I2)', [1, 2])
  call ints('(5X,I2)', [3])
  call ints('(TL5,I2)', [3])
  call ints('(I5,TL2,I5)', [11111, 22])
  call ints('(I5,T2,I2)', [99999, 1])
  call ints('(T20,I2)', [4])
  call ints('(X,I2)', [1])
  call ints('(2X,I2,1X,I2)', [1, 2])
  call ints('(I5,2X,I5)', [1])
  call ints('(I5/I5)', [1, 2])
  call ints('(I5/)', [1])
  call ints('(I5/)', [1, 2])
  call ints('(I5,:,''x'',I5)', [1])
  call ints("(I5,'x',I5)", [1])
  call ints("(I5,'x',I5)", [1, 2])
  call ints("(I5,'x',I5)", [1, 2, 3])
  call ints('(I3,2/,I3)', [1, 2])
  call ints("(/,' TRANSPORT VARIABLE ID =',I5,/)", [3])
  call ints("(*(I3,:,','))", [1, 2, 3])
  call ints('(5HHELLO,I3)', [7])
  call ints("( I5 , 1X , I3 )", [1, 2])
  call r8('(f8.2,e12.4,1x,es10.2)', [1.5_dp, 1.5_dp, 1.5_dp])

  ! ---- repeat counts and format reversion
  do i = 1, 30
    r4v(i) = real(i) * 1.37 - 20.0
  end do
  call r4('(12E12.4)', r4v)
  call r8('(12E12.4)', [0.0_dp, 99.0_dp, -99.0_dp])
  call r8('(F12.5,3E12.4)', [(real(i, dp) * 0.5_dp, i = 1, 9)])
  call ints('(I2,2(I2,1X,(I3)),I1)', [(i, i = 1, 12)])
  call r8('(1P,2(F10.3))', [1.5_dp, 1.5_dp, 1.5_dp])
  call r8('(1PE12.4,F10.3,/,F10.3,E12.4)', [1.5_dp, 1.5_dp, 1.5_dp, 1.5_dp, 1.5_dp])
  call r8('(3F8.2,2(1X,2F5.1))', [(real(i, dp), i = 1, 12)])
  call r8('(2(2(F4.1)))', [(real(i, dp), i = 1, 10)])
  f = '(2I5,3(1X,F6.2))'
  call hdr(f)
  call put_i(1)
  call put_i(2)
  do i = 1, 7
    call put_r8(real(i, dp) + 0.5_dp)
  end do
  call out_begin()
  write(u, f) 1, 2, (real(i, dp) + 0.5_dp, i = 1, 7)
  call out_end()
  f = '(2(I5,3F8.2))'
  call hdr(f)
  call put_i(1)
  call put_r8(1.5_dp)
  call put_r8(2.5_dp)
  call put_r8(3.5_dp)
  call put_i(2)
  call put_r8(4.5_dp)
  call put_r8(5.5_dp)
  call put_r8(6.5_dp)
  call put_i(3)
  call put_r8(7.5_dp)
  call out_begin()
  write(u, f) 1, 1.5_dp, 2.5_dp, 3.5_dp, 2, 4.5_dp, 5.5_dp, 6.5_dp, 3, 7.5_dp
  call out_end()
  f = '(2I5,10E14.5)'
  call hdr(f)
  call put_i(3)
  call put_i(4)
  do i = 1, 10
    call put_r8(real(i, dp) / 7.0_dp)
  end do
  call out_begin()
  write(u, f) 3, 4, (real(i, dp) / 7.0_dp, i = 1, 10)
  call out_end()
  f = '(3I5,8F14.4)'
  call hdr(f)
  call put_i(1)
  call put_i(2)
  call put_i(3)
  do i = 1, 8
    call put_r4(real(i) * 1000.0 / 3.0)
  end do
  call out_begin()
  write(u, f) 1, 2, 3, (real(i) * 1000.0 / 3.0, i = 1, 8)
  call out_end()
  f = '(A,I3,L2,F6.2)'
  call hdr(f)
  call put_a('x=')
  call put_i(7)
  call put_l(.true.)
  call put_r4(2.5)
  call out_begin()
  write(u, f) 'x=', 7, .true., 2.5
  call out_end()
  call r8('(72F7.1)', [(real(i, dp) * 10.25_dp, i = 1, 10)])

  ! ---- many magnitudes, rounding against the exact binary value
  call random_values(big, -12, 12)
  call r8('(5E15.7)', big)
  call r8('(5ES15.7)', big)
  call r8('(1P5E15.7)', big)
  call r8('(5G15.7)', big)
  call r8('(5E11.3)', big)
  call r8('(5D24.16)', big)
  call random_values(big, -6, 8)
  call r8('(5F18.5)', big)
  call r8('(5F12.1)', big)
  call r8('(5G12.3)', big)
  small4 = real(big)
  call r4('(5E15.7)', small4)
  call r4('(5E12.4)', small4)
  call r4('(5F16.4)', small4)
  call r4('(5G14.6)', small4)
  call r4('(5ES14.6)', small4)
  call r4('(8G0)', small4(1:40))
  call random_values(big, -30, 30)
  call r8('(4G0)', big(1:40))
  call r8('(4E24.16E3)', big(1:40))

  ! ---- input
  call rd_i('(3I5)', 3, ['1,2,3'])
  call rd_i('(I5)', 1, ['  1 2'])
  call rd_i('(I5)', 1, ['   - '])
  call rd_i('(I5)', 1, ['     '])
  call rd_i('(I5)', 1, [' 1.5 '])
  call rd_i('(I3)', 1, ['12x'])
  call rd_i('(I3)', 1, ['+12'])
  call rd_i('(I5)', 1, ['-0   '])
  call rd_i('(I12)', 1, ['99999999999'])
  call rd_i('(I12)', 1, [' -2147483648'])
  call rd_i('(I5)', 1, none_lines)
  call rd_i('(3I5)', 3, ['    1'])
  call rd_i('(I5/I5)', 2, ['    1'])
  call rd_i('(I5,/,I5)', 2, ['    1', '    2'])
  call rd_i('(2X,I3,T1,I2)', 2, ['12345'])
  call rd_i('(I3,TL2,I2)', 2, ['12345'])
  call rd_i('(BZ,I5)', 1, ['1 2  '])
  call rd_i('(BN,I5)', 1, ['1 2  '])
  call rd_i('(2I3)', 5, ['  1  2', '  3  4', '  5  6'])
  call rd_i('(I3,I3)', 1, [character(len=6) :: '  7  8', '  9'])
  call rd_r8('(F5.2)', 1, ['  123'])
  call rd_r8('(F5.2)', 1, ['1.5+2'])
  call rd_r8('(F5.2)', 1, ['1.5d2'])
  call rd_r8('(F5.2)', 1, ['12E1 '])
  call rd_r8('(F5.2)', 1, ['1.5E '])
  call rd_r8('(F5.2)', 1, ['   - '])
  call rd_r8('(F5.2)', 1, ['  .  '])
  call rd_r8('(F5.2)', 1, ['     '])
  call rd_r8('(F5.2)', 1, ['1.5-3'])
  call rd_r8('(F5.2)', 1, ['1.5x3'])
  call rd_r8('(F10.2)', 1, ['1 2 3 . 4'])
  call rd_r8('(F10.0)', 1, ['0.1'])
  call rd_r4('(F10.0)', 1, ['0.1'])
  call rd_r4('(F10.0)', 1, ['16777217'])
  call rd_r8('(F8.3)', 1, [' -1.5e-3'])
  call rd_r8('(E12.4)', 1, ['   12345    '])
  call rd_r8('(E12.4)', 2, ['  1.5E+01   -2.5E-02'])
  call rd_r8('(1PF10.2)', 1, ['12.5'])
  call rd_r8('(1PF10.2)', 1, ['1250'])
  call rd_r8('(1PF10.2)', 1, ['12.5E0'])
  call rd_r8('(2F5.1,F2.0)', 3, ['1.5,  2,7'])
  call rd_r4('(12E12.4)', 14, [character(len=150) :: '  0.1000E+01  0.2000E+01  0.3000E+01  0.4000E+01  0.5000E+01  0.6000E+01' // &
       '  0.7000E+01  0.8000E+01  0.9000E+01  0.1000E+02  0.1100E+02  0.1200E+02', &
       '  0.1300E+02  .14E2'])
  call rd_r4('(12E12.4)', 3, ['         1.5           2'])
  call rd_l('(L3)', 1, ['  T'])
  call rd_l('(L3)', 1, [' .f'])
  call rd_l('(L3)', 1, ['   '])
  call rd_l('(L3)', 1, ['  x'])
  call rd_l('(L5)', 1, ['.TRUE'])
  call rd_l('(2L2)', 2, [' T F'])

  close(u)
end program
